// The program's theme table as the views see it: values, aliases and the dictionary order.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QSignalSpy>

#include "common/TestSupport.h"
#include "base/Error.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using enum ThemeVariant;

/// Restores the registry's variant after a test that switches it.
class ThemeRegistryTest : public ::testing::Test {
protected:
    // The registry is one object shared by the whole test run, so a variant left at Light would
    // leak into the next test. SwitchingTheVariantSignalsOnceAndLookupsFollow depends on this
    // reset: its first step sets Dark and expects no signal, which holds only if the variant is
    // Dark already.
    void TearDown() override { ThemeRegistry::instance().setVariant(Dark); }
    ThemeRegistry& theme = ThemeRegistry::instance();
};

struct ColourCase {
    const char* key;
    ThemeVariant variant;
    // Packed as 0xAARRGGBB with the alpha in the top byte, so 0x22000000 is black at alpha 0x22
    // (34 of 255), not an opaque colour.
    QRgb argb;
};

// Values as written in the theme tables; aliases resolve to their target's colour.
const ColourCase kColours[] = {
    {"Ladder.RowBg", Dark, 0xFF121216},
    {"Ladder.RowBg", Light, 0xFFFFFFFF},
    {"TableViewRowBackgroundPointerOver", Dark, 0xFF121216},
    {"TableViewRowBackgroundPointerOver", Light, 0xFFFFFFFF},
    {"TableViewRowBackground", Dark, 0xFF121216},
    // The accent is merged after the brush table: its selected-row keys win.
    {"TableViewRowBackgroundSelected", Dark, 0xFF2A1A05},
    {"TableViewRowBackgroundSelected", Light, 0xFFFFF7EC},
    {"TableViewRowBackgroundSelectedPointerOver", Dark, 0xFF3E2708},
    {"TableViewRowBackgroundSelectedPressed", Light, 0xFFFBD5A4},
    {"WindowDefaultBackground", Light, 0xFFF3F4F6},
    {"WindowDefaultBackground", Dark, 0xFF0F0F13},
    {"ContentPageBackground", Dark, 0xFF0F0F13},
    {"Card.Background", Light, 0xFFE7E9EE},
    {"Card.Background", Dark, 0xFF1B1B20},
    {"SemiColorPrimary", Light, 0xFFE07A00},
    {"SemiColorPrimary", Dark, 0xFFFF8C00},
    {"ButtonSolidPrimaryPressedBackground", Light, 0xFF9E5500},
    {"CheckBoxCheckedDisabledBackground", Light, 0xFFFBD5A4},
    {"Icon.Good", Light, 0xFF149B49},
    {"Icon.Good", Dark, 0xFF3FBF6B},
    {"SemiBlue4", Light, 0xFFF5A24C},
    {"SemiBlue5", Dark, 0xFFFF8C00},
    {"SemiBlue8", Dark, 0xFFFFD199},
    {"Brand.Telegram", Light, 0xFF2AABEE},
    {"Brand.Telegram", Dark, 0xFF2AABEE},
    {"Brand.Discord", Light, 0xFF5865F2},
    {"Brand.Discord", Dark, 0xFF5865F2},
    // Translucent keys keep their alpha.
    {"Ladder.CellHover", Light, 0x22000000},
    {"Ladder.CellHover", Dark, 0x22FFFFFF},
    {"Bet.Frame", Light, 0x40000000},
    {"Bet.Frame", Dark, 0x66FFFFFF},
    // One row of each table, read off by hand.
    {"Ladder.LayMatchedText", Light, 0xFF8A1A2B},
    {"Ladder.LayMatchedText", Dark, 0xFFEEA6B4},
    {"TableViewGridLineBrush", Light, 0xFFDCDCE0},
    {"TableViewGridLineBrush", Dark, 0xFF2A2A31},
    {"Accent.LightActive", Light, 0xFFFBD5A4},
    {"Accent.LightActive", Dark, 0xFF57370C},
    {"TabItemLinePipeSelectedBackground", Dark, 0xFFFF8C00},
    {"RadioButtonUncheckIconPressedBorderBrush", Light, 0xFF9E5500},
    {"LabelTagLightBlueForeground", Light, 0xFF7C4200},
    {"Trade.Taker", Dark, 0xFFFFC53D},
};

// Passes the variant with each lookup, so the result does not depend on which variant is active
// and the registry is never switched here.
TEST_F(ThemeRegistryTest, ColoursOfEachVariant)
{
    for (const ColourCase& c : kColours) {
        SCOPED_TRACE(c.key);
        const QColor colour = theme.color(QString::fromLatin1(c.key), c.variant);
        // Checked before rgba(), because an invalid QColor also returns a number there and the
        // failure would read as a wrong colour instead of a missing key. ASSERT leaves the test,
        // so rows after the first missing key are not run.
        ASSERT_TRUE(colour.isValid());
        // Compares the full 32 bits, alpha included. The value is streamed again in hex because
        // gtest prints a QRgb in decimal, which is hard to match against the table.
        EXPECT_EQ(colour.rgba(), c.argb)
            << std::hex << colour.rgba() << " (" << (c.variant == Dark ? "Dark" : "Light") << ")";
    }
}

// Compares the addresses that find() returns, not the colours behind them. An alias must lead to
// the very entry of its target, while two keys that merely hold equal colours must keep separate
// entries, so a change to one cannot move the other.
TEST_F(ThemeRegistryTest, AliasesShareTheirTargetsEntryAndEqualColoursStayApart)
{
    struct SameCase {
        const char* a;
        const char* b;
        ThemeVariant variant;
        // True when both keys must give the same address in this variant, false when they must
        // give two different ones.
        bool same;
    };
    const SameCase cases[] = {
        {"TableViewRowBackgroundPointerOver", "Ladder.RowBg", Dark, true},
        {"TableViewRowBackgroundPointerOver", "Ladder.RowBg", Light, true},
        {"TableViewRowBackgroundSelected", "Accent.Light", Dark, true},
        {"SemiColorPrimary", "Accent.Primary", Dark, true},
        {"ButtonSolidPrimaryBackground", "SemiColorPrimary", Light, true},
        {"Ladder.RowBg", "Ladder.RowBg", Dark, true},
        // Same colour, separate entries.
        {"Accent.Ramp5", "Accent.Primary", Dark, false},
        {"Icon.On", "Accent.Primary", Light, false},
        {"WindowDefaultBackground", "ContentPageBackground", Light, false},
        {"Cell.BackBest", "Ladder.BackBar", Light, false},
        {"TableViewRowBackgroundSelected", "Ladder.RowBg", Dark, false},
    };
    for (const SameCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const ThemeEntry* a = theme.find(QString::fromLatin1(c.a), c.variant);
        const ThemeEntry* b = theme.find(QString::fromLatin1(c.b), c.variant);
        // Two null pointers compare equal, so without these checks a row expecting `true` would
        // pass with both keys missing.
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a == b, c.same);
    }
    // A key with a value per variant has two entries, one for each. Keys without a variant split,
    // such as the brand colours and font sizes below, give one entry whichever variant is asked
    // for.
    EXPECT_NE(theme.find(u"Ladder.RowBg"_s, Dark), theme.find(u"Ladder.RowBg"_s, Light));
    EXPECT_EQ(theme.find(u"Brand.Telegram"_s, Dark), theme.find(u"Brand.Telegram"_s, Light));
    EXPECT_EQ(theme.find(u"FontSizeNormal"_s, Dark), theme.find(u"FontSizeNormal"_s, Light));
}

TEST_F(ThemeRegistryTest, SharedSizesAndFontAreTheSameInBothVariants)
{
    const std::pair<const char*, qreal> numbers[] = {
        {"FontSizeMini", 10},
        {"FontSizeSmall", 12},
        {"FontSizeNormal", 14},
        {"FontSizeMedium", 16},
        {"FontSizeLarge", 18},
        {"FontSizeXL", 20},
        {"FontSizeXXL", 24},
        {"TableViewCellMinHeight", 20},
        {"TableViewColumnHeaderMinHeight", 22},
        {"TableViewColumnResizerWidth", 0},
        {"TableViewRowCornerRadius", 0},
    };
    // number(), thickness() and the one-argument find() take no variant here and read the active
    // one, so the registry itself has to be switched. The loop ends on Dark.
    for (ThemeVariant v : {Light, Dark}) {
        theme.setVariant(v);
        for (const auto& [key, value] : numbers) {
            SCOPED_TRACE(key);
            // The fallback is -1 because 0 is a real value in this table: with a fallback of 0, a
            // missing TableViewRowCornerRadius would still pass.
            EXPECT_EQ(theme.number(QString::fromLatin1(key), -1), value);
        }
        for (const char* key : {"TableViewRowMargin", "TableViewRowPadding", "TableViewCellPadding",
                                "TableViewColumnHeaderPadding"}) {
            SCOPED_TRACE(key);
            // Zero margins are also what a default QMarginsF holds, so the key's presence is
            // proved separately before its value is compared.
            ASSERT_NE(theme.find(QString::fromLatin1(key)), nullptr);
            EXPECT_EQ(theme.thickness(QString::fromLatin1(key)), QMarginsF(0, 0, 0, 0));
        }
    }
    // The entry keeps two strings: familyList is the list as written, and text is the family that
    // fontFamily() hands out. The test pins the list but asks only that text is not empty, so it
    // names no particular font for the machine it runs on.
    const ThemeEntry* font = theme.find(u"Ladder.NumFont"_s);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->familyList, u"Consolas, Menlo, DejaVu Sans Mono, monospace"_s);
    EXPECT_EQ(theme.fontFamily(u"Ladder.NumFont"_s), font->text);
    EXPECT_FALSE(font->text.isEmpty());
}

TEST_F(ThemeRegistryTest, BrandImagesFollowTheVariant)
{
    // Only the end of the path is compared, which ties each variant to its own image without
    // fixing the folder or the prefix before it.
    EXPECT_TRUE(theme.text(u"Brand.Mark"_s, Dark).endsWith(u"-mark-dark.svg"_s));
    EXPECT_TRUE(theme.text(u"Brand.Mark"_s, Light).endsWith(u"-mark-light.svg"_s));
    EXPECT_TRUE(theme.text(u"Brand.Wordmark"_s, Dark).endsWith(u"Vexlane-outlined-dark.svg"_s));
    EXPECT_TRUE(theme.text(u"Brand.Wordmark"_s, Light).endsWith(u"Vexlane-outlined-light.svg"_s));
}

TEST_F(ThemeRegistryTest, PathIconsHaveAnOutlineEachAndEmptyHasNone)
{
    for (const char* key :
         {"AccountPath", "WebPath", "LockbPath", "TwoFactorPath", "TelegramPath", "DiscordPath"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(theme.geometry(QString::fromLatin1(key)).isEmpty());
    }
    // An empty outline alone would not show that the key exists, so the entry is looked up first;
    // "Empty" is a defined icon with nothing to draw.
    ASSERT_NE(theme.find(u"Empty"_s), nullptr);
    EXPECT_TRUE(theme.geometry(u"Empty"_s).isEmpty());
}

TEST_F(ThemeRegistryTest, KeysAreExact)
{
    // The first three differ from Ladder.RowBg by one thing each: letter case, a trailing space, a
    // missing dot. Then come the empty key and "Accent", which names a dictionary and is only the
    // prefix of real keys.
    for (const char* key : {"ladder.rowbg", "Ladder.RowBg ", "LadderRowBg", "", "Accent"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(theme.find(QString::fromLatin1(key)), nullptr);
        EXPECT_FALSE(theme.color(QString::fromLatin1(key)).isValid());
        // A missing key gives the caller's fallback, or an invalid colour when none was passed.
        // Magenta makes the fallback easy to tell from a theme value.
        EXPECT_EQ(theme.color(QString::fromLatin1(key), QColor(Qt::magenta)), QColor(Qt::magenta));
    }
    // A key of another kind is no colour.
    EXPECT_EQ(theme.color(u"FontSizeNormal"_s, QColor(Qt::magenta)), QColor(Qt::magenta));
}

TEST_F(ThemeRegistryTest, DictionariesHoldTheirKeySetsInMergeOrder)
{
    // Expected slot counts of one dictionary. `perVariant` is the size of each variant's list and
    // `aliases` is how many of those slots are aliases, so LadderBrushes has 60 slots per variant,
    // 7 of them aliases and 53 with an entry of their own. Adding or removing a key in the theme
    // tables means changing these numbers.
    struct SetCase {
        const char* name;
        size_t shared;
        size_t perVariant;
        size_t aliases;
        bool isBase;
    };
    // Merge order of the program's resources; the base kit is searched after all of them.
    const SetCase expected[] = {
        {"PathIcons", 7, 0, 0, false},      {"FontSizes", 7, 0, 0, false},
        {"LadderBrushes", 9, 60, 7, false}, {"BrandIcons", 2, 2, 0, false},
        {"CardBrushes", 0, 3, 0, false},    {"Accent", 0, 106, 94, false},
    };
    const ThemeData& data = theme.data();
    // Six program dictionaries plus at least one base. This must stop the test, since the loop
    // below indexes the first six without a bounds check. More dictionaries may follow them as
    // long as the last is a base.
    ASSERT_GE(data.dictionaries.size(), std::size(expected) + 1);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const SetCase& c = expected[i];
        const ThemeDictionary& d = data.dictionaries[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.name, QString::fromLatin1(c.name));
        EXPECT_EQ(d.isBase, c.isBase);
        EXPECT_EQ(d.shared.size(), c.shared);
        for (const auto& set : d.variants) {
            EXPECT_EQ(set.size(), c.perVariant);
            // Counts aliases in the variant lists only; slots in `shared` are covered by their
            // total above.
            EXPECT_EQ(
                std::count_if(set.begin(), set.end(), [](const ThemeSlot& s) { return s.isAlias; }),
                static_cast<long>(c.aliases));
        }
        // Both variants list the same keys in the same order.
        ASSERT_EQ(d.variants[0].size(), d.variants[1].size());
        // Safe to index both lists with k only after the size check above. A key present in one
        // variant alone shows up here as a mismatch from that position on.
        for (size_t k = 0; k < d.variants[0].size(); ++k)
            EXPECT_EQ(d.variants[0][k].key, d.variants[1][k].key);
    }
    EXPECT_TRUE(data.dictionaries.back().isBase);
}

TEST_F(ThemeRegistryTest, EveryAliasNamesAnEntryOfItsOwnDictionary)
{
    // Sums the aliases over both variants of each dictionary, to be compared with the known total
    // at the end.
    int aliases = 0;
    for (size_t i = 0; i < theme.data().dictionaries.size(); ++i) {
        const ThemeDictionary& d = theme.data().dictionaries[i];
        for (const auto& set : d.variants) {
            for (const ThemeSlot& s : set) {
                SCOPED_TRACE(s.key.toStdString());
                ASSERT_NE(s.entry, nullptr);
                // An entry records the index of its dictionary in `dictionaries`. Equality with i
                // proves that an alias was bound inside its own dictionary and not to a key of the
                // same name merged later.
                EXPECT_EQ(s.entry->dictionary, static_cast<int>(i));
                // A slot is an alias exactly when its key differs from the key of the entry it
                // points to; this checks the flag in both directions.
                EXPECT_EQ(s.isAlias, s.entry->key != s.key);
                aliases += s.isAlias ? 1 : 0;
            }
        }
    }
    // LadderBrushes has 7 aliases and Accent 94, in two variants each: 2 * 101 = 202. An alias in
    // the variant lists of any other dictionary, the base kit included, would raise the sum.
    EXPECT_EQ(aliases, 2 * (7 + 94));
}

TEST_F(ThemeRegistryTest, KitKeysThatNoProgramDictionaryDefinesKeepTheKitsValue)
{
    // dictionaryOf() tells which dictionary a lookup is answered from. Overriding works key by
    // key: Accent redefines SemiBlue5, yet its neighbour SemiBlue6 still comes from the kit.
    EXPECT_EQ(theme.dictionaryOf(u"SemiBlue6"_s, Dark), u"SemiTheme"_s);
    EXPECT_EQ(theme.dictionaryOf(u"SemiColorText2"_s, Light), u"SemiTheme"_s);
    EXPECT_EQ(theme.dictionaryOf(u"SemiBlue5"_s, Dark), u"Accent"_s);
    EXPECT_EQ(theme.dictionaryOf(u"WindowDefaultBackground"_s, Dark), u"CardBrushes"_s);
    // Two states of the same row come from different dictionaries, because Accent wins for the
    // selected state and leaves the pressed one to LadderBrushes.
    EXPECT_EQ(theme.dictionaryOf(u"TableViewRowBackgroundSelected"_s, Dark), u"Accent"_s);
    EXPECT_EQ(theme.dictionaryOf(u"TableViewRowBackgroundPressed"_s, Dark), u"LadderBrushes"_s);
    // Roles the controls draw with exist in both variants.
    for (const char* key :
         {"SemiColorText0", "SemiColorText1", "SemiColorText2", "SemiColorText3", "SemiColorFill0",
          "SemiColorFill1", "SemiColorFill2", "SemiColorBackground2", "SemiColorBackground3",
          "SemiColorBackground4", "SemiColorBorder", "SemiColorWarning", "SemiColorSuccess",
          "SemiColorDanger"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(theme.color(QString::fromLatin1(key), Light).isValid());
        EXPECT_TRUE(theme.color(QString::fromLatin1(key), Dark).isValid());
    }
}

TEST_F(ThemeRegistryTest, SwitchingTheVariantSignalsOnceAndLookupsFollow)
{
    QSignalSpy spy(&theme, &ThemeRegistry::variantChanged);
    // Setting the variant that is already active must stay silent, otherwise listeners would
    // redraw for nothing.
    theme.setVariant(Dark);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(theme.color(u"Ladder.RowBg"_s).rgba(), 0xFF121216u);
    theme.setVariant(Light);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(theme.isDark());
    // The same call without a variant now gives the Light value, so lookups read the active
    // variant at call time.
    EXPECT_EQ(theme.color(u"Ladder.RowBg"_s).rgba(), 0xFFFFFFFFu);
    theme.setVariant(Light);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ThemeRegistryTest, QmlLookupsOfUnknownOrMistypedKeysWarn)
{
    // Created before the lookups so that it collects the warnings they raise.
    test::ExpectQtWarnings expect;
    EXPECT_EQ(theme.brushIn(u"Ladder.NoSuchKey"_s, Dark), QColor(Qt::transparent));
    // The key exists but is a brush, so the result is 0 and the warning names both kinds, unlike
    // the unknown key above, which yields a transparent colour.
    EXPECT_EQ(theme.numberOf(u"Ladder.RowBg"_s), 0);
    // Must hold before the two messages are indexed; they are expected in the order of the calls.
    ASSERT_EQ(expect.messages().size(), 2);
    EXPECT_EQ(expect.messages()[0], u"Theme: no key \"Ladder.NoSuchKey\""_s);
    EXPECT_EQ(expect.messages()[1], u"Theme: \"Ladder.RowBg\" is a brush, not a number"_s);
}

TEST(ThemeFont, FirstInstalledFamilyElseTheFixedFont)
{
    // `installed` takes the place of the machine's font list, so the outcome is the same on every
    // system.
    struct FontCase {
        const char* name;
        QStringList families;
        QStringList installed;
        QString expected;
    };
    const QStringList list{u"Consolas"_s, u"Menlo"_s, u"DejaVu Sans Mono"_s, u"monospace"_s};
    // The order of `families` decides, not that of `installed`: FirstMissing lists DejaVu Sans
    // Mono first as installed, yet Menlo wins because it comes earlier in the wish list. The
    // generic name "monospace" ends the search with the fixed font, even when an installed family
    // follows it, as GenericBeforeInstalled shows.
    const FontCase cases[] = {
        {"FirstMissing", list, {u"DejaVu Sans Mono"_s, u"Menlo"_s}, u"Menlo"_s},
        {"OnlyLastNamed", list, {u"DejaVu Sans Mono"_s}, u"DejaVu Sans Mono"_s},
        {"NoneInstalled", list, {}, u"Fixed"_s},
        {"GenericBeforeInstalled",
         {u"Nope"_s, u"monospace"_s, u"Menlo"_s},
         {u"Menlo"_s},
         u"Fixed"_s},
        {"EmptyList", {}, {u"Menlo"_s}, u"Fixed"_s},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            pickFontFamily(
                c.families, [&](const QString& f) { return c.installed.contains(f); }, u"Fixed"_s),
            c.expected);
    }
}

TEST(ThemeTable, LaterDictionariesWinAndAliasesResolveInTheirOwn)
{
    // Each brush line gives the Light value, then the Dark one; a single value, as for K, serves
    // both. Base stands in the middle on purpose: its X must lose to both resource dictionaries
    // although it comes after First.
    const QString table = uR"(
dictionary First resources
brush X #FF000001 #FF000002
brush T #FF0000A1 #FF0000A2
alias A T
dictionary Base base
brush X #FF0000B1 #FF0000B2
brush K #FF0000C1
dictionary Second resources
brush X #FF000011 #FF000012
brush T #FF0000F1 #FF0000F2
)"_s;
    // A registry built on its own data leaves the shared instance alone. The table holds only
    // brushes and aliases, so the callback's empty answer touches none of the values checked.
    ThemeRegistry registry(ThemeData::parse(table, [](const QStringList&) { return QString(); }));
    EXPECT_EQ(registry.color(u"X"_s, Light).rgba(), 0xFF000011u); // the last merged wins
    EXPECT_EQ(registry.color(u"X"_s, Dark).rgba(), 0xFF000012u);
    EXPECT_EQ(registry.color(u"T"_s, Dark).rgba(), 0xFF0000F2u);
    // Second redefines T as F2, but A was declared in First and stays on First's T, A2. Looking up
    // T and A therefore gives different colours.
    EXPECT_EQ(registry.color(u"A"_s, Dark).rgba(), 0xFF0000A2u);  // its own dictionary's T
    EXPECT_EQ(registry.color(u"K"_s, Light).rgba(), 0xFF0000C1u); // only the base has it
    EXPECT_EQ(registry.color(u"K"_s, Dark).rgba(), 0xFF0000C1u);
    // Each key is listed once, though X is defined three times and T twice.
    EXPECT_EQ(registry.keys(), (QStringList{u"X"_s, u"T"_s, u"A"_s, u"K"_s}));
}

TEST(ThemeTable, FaultsNameTheirLine)
{
    // `message` is a fragment that the error text must contain, with lines counted from 1.
    struct FaultCase {
        const char* name;
        const char* table;
        const char* message;
    };
    // A colour needs all eight hex digits, so both #F00 and #FF0000 are refused. An alias fault is
    // reported at the alias's own line, and TargetElsewhere shows that a T in dictionary D does
    // not help an alias in E.
    const FaultCase cases[] = {
        {"EntryFirst", "brush X #FF000000", "line 1: an entry before the first dictionary"},
        {"BadColour", "dictionary D resources\nbrush X #F00", "line 2: expected a colour"},
        {"RgbNotArgb", "dictionary D resources\nbrush X #FF0000", "line 2: expected a colour"},
        {"Twice", "dictionary D resources\nbrush X #FF000000\nbrush X #FF000001",
         "line 3: 'X' is defined twice in D"},
        {"MissingTarget", "dictionary D resources\nalias A Nope",
         "line 2: alias A names a missing key 'Nope' in D"},
        {"TargetElsewhere",
         "dictionary D resources\nbrush T #FF000000\ndictionary E resources\nalias A T",
         "line 4: alias A names a missing key 'T' in E"},
        {"UnknownKind", "dictionary D resources\nshade X 1", "line 2: unknown entry kind 'shade'"},
        {"TooMany", "dictionary D resources\nbrush X #FF000000 #FF000000 #FF000000",
         "line 2: wrong number of values"},
        {"Unclosed", "dictionary D resources\ntext X \"abc", "line 2: unclosed quote"},
        {"BadDictionary", "dictionary D shared", "line 1: expected: dictionary <Name>"},
        {"BadNumber", "dictionary D resources\nnumber N ten", "line 2: expected a number"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ThemeData::parse(QString::fromLatin1(c.table),
                             [](const QStringList&) { return QString(); });
            // Reached only when parse() accepted the faulty table; without it such a row would
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const FormatException& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message)))
                << e.message().toStdString();
        }
    }
}

} // namespace
} // namespace vexlane
