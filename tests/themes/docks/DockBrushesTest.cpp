// The docking controls' brush keys after they are put into the theme: each stands for its
// program key in both variants, a missing program key leaves its docking key out.
#include <gtest/gtest.h>

#include <memory>

#include <QFile>

#include "themes/ThemeRegistry.h"
#include "themes/docks/DockBrushes.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using enum ThemeVariant;

// The docking keys and the program keys they stand for.
const std::pair<const char*, const char*> kExpected[] = {
    {"DockThemeBackgroundBrush", "WindowDefaultBackground"},
    {"DockThemeControlBackgroundBrush", "SemiColorBackground2"},
    {"DockThemeBorderLowBrush", "SemiColorBorder"},
    {"DockThemeForegroundBrush", "SemiColorText1"},
    {"DockThemeAccentBrush", "Accent.Primary"},
    {"DockApplicationAccentBrushLow", "SemiColorFill1"},
    {"DockApplicationAccentBrushMed", "SemiColorFill0"},
    {"DockApplicationAccentBrushHigh", "SemiColorFill2"},
    {"DockApplicationAccentBrushIndicator", "Accent.Primary"},
    {"DockApplicationAccentForegroundBrush", "SemiColorText0"},
    {"DockSurfaceWorkbenchBrush", "Card.Background"},
    {"DockSurfaceSidebarBrush", "WindowDefaultBackground"},
    {"DockSurfacePanelBrush", "WindowDefaultBackground"},
    {"DockSurfaceEditorBrush", "WindowDefaultBackground"},
    {"DockSurfaceHeaderBrush", "Card.Background"},
    {"DockSurfaceHeaderActiveBrush", "Card.Background"},
    {"DockBorderSubtleBrush", "SemiColorBorder"},
    {"DockBorderStrongBrush", "SemiColorBorder"},
    {"DockSeparatorBrush", "SemiColorBorder"},
    {"DockDocumentContentBorderBrush", "SemiColorBorder"},
    {"DockSplitterIdleBrush", "Card.Background"},
    {"DockSplitterHoverBrush", "Accent.Primary"},
    {"DockSplitterDragBrush", "Accent.Active"},
    {"DockTabHoverBackgroundBrush", "SemiColorFill0"},
    {"DockTabActiveBackgroundBrush", "SemiColorFill1"},
    {"DockTabForegroundBrush", "SemiColorText1"},
    {"DockTabSelectedForegroundBrush", "SemiColorText0"},
    {"DockTabActiveForegroundBrush", "SemiColorText0"},
    {"DockTabCloseHoverBackgroundBrush", "SemiColorFill2"},
    {"DockDocumentTabSelectedForegroundBrush", "SemiColorText0"},
    {"DockDocumentTabPointerOverForegroundBrush", "SemiColorText0"},
    {"DockDocumentTabCloseSelectedForegroundBrush", "SemiColorText0"},
    {"DockDocumentTabClosePointerOverForegroundBrush", "SemiColorText0"},
    {"DockTargetIndicatorBrush", "Accent.Primary"},
    {"DockChromeButtonHoverBackgroundBrush", "SemiColorFill0"},
    {"DockChromeButtonPressedBackgroundBrush", "SemiColorFill1"},
    {"DockChromeButtonDangerHoverBrush", "SemiColorDanger"},
    {"DockToolChromeIconBrush", "SemiColorText2"},
    {"DockChromeButtonForegroundBrush", "SemiColorText2"},
    {"DockWindowChromeForegroundBrush", "SemiColorText1"},
};

// The callback answers "Sans" whatever list it is handed, so the parsed data does not depend on
// what the machine running the test offers.
ThemeData parse(const QString& table)
{
    return ThemeData::parse(table, [](const QStringList&) { return u"Sans"_s; });
}

/// A registry of the program's own table, apart from the process-wide one.
std::unique_ptr<ThemeRegistry> programRegistry()
{
    // The table comes from the compiled-in resources. The check is an EXPECT because an ASSERT
    // returns without a value and this function must return one; if the file does not open,
    // readAll() gives nothing and the caller goes on with an empty table.
    QFile file(u":/Vexlane/Themes/data/ThemeKeys.txt"_s);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // A new registry for each call, so a test may switch the variant or apply the docking keys
    // without another test seeing it.
    return std::make_unique<ThemeRegistry>(parse(QString::fromUtf8(file.readAll())));
}

/// The brush keys of `variant` that stand for another key and begin "Dock".
QStringList dockKeys(ThemeRegistry& theme, ThemeVariant variant)
{
    // The lookups below name no variant, so the variant has to be set first. The registry is still
    // in that variant when the function returns.
    theme.setVariant(variant);
    QStringList out;
    for (const QString& key : theme.keys()) {
        const ThemeEntry* entry = theme.find(key);
        // The prefix also matches keys the table itself holds, such as Docks.HeaderBackground and
        // DockTabActiveIndicatorBrush; the other conditions are there to leave only brushes that
        // stand for another key. The null check has to come before the kind is read.
        if (key.startsWith(u"Dock") && entry && entry->kind == ThemeEntry::Kind::Brush &&
            !theme.aliasTarget(key).isEmpty())
            out.append(key);
    }
    // The order is that of keys(), so comparing two results compares the order as well as the
    // names.
    return out;
}

// Checks the mapping in two ways: through the registry after apply(), by comparing entry pointers,
// and directly against DockBrushes::map(), pair by pair.
TEST(DockBrushesTest, EveryDockingKeyStandsForItsProgramKeyInBothVariants)
{
    const std::unique_ptr<ThemeRegistry> registry = programRegistry();
    ThemeRegistry& theme = *registry;
    // None of the docking keys may be found beforehand, or finding them later would not show that
    // apply() put them there.
    for (const auto& [dock, target] : kExpected)
        EXPECT_EQ(theme.find(QString::fromLatin1(dock), Dark), nullptr) << dock;

    DockBrushes::apply(theme);
    // Stops the test when the sizes differ: the loop at the end indexes map() with the positions
    // of kExpected and would run past the end of a shorter map.
    ASSERT_EQ(DockBrushes::map().size(), std::size(kExpected));
    for (ThemeVariant v : {Light, Dark}) {
        for (const auto& [dock, target] : kExpected) {
            SCOPED_TRACE(testing::Message() << dock << (v == Dark ? " Dark" : " Light"));
            const ThemeEntry* entry = theme.find(QString::fromLatin1(dock), v);
            // An ASSERT, since the kind is read through this pointer below.
            ASSERT_NE(entry, nullptr);
            // The very entry of the program key: keys sharing a target share it too.
            EXPECT_EQ(entry, theme.find(QString::fromLatin1(target), v));
            EXPECT_EQ(entry->kind, ThemeEntry::Kind::Brush);
        }
    }
    // The table's order.
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        // The map holds zero-terminated UTF-16 names and kExpected plain char ones, so both become
        // QString before they are compared. The same index is used on both sides, so reordering
        // just one of the lists fails here.
        EXPECT_EQ(QString::fromUtf16(DockBrushes::map()[i].dockKey),
                  QString::fromLatin1(kExpected[i].first));
        EXPECT_EQ(QString::fromUtf16(DockBrushes::map()[i].themeKey),
                  QString::fromLatin1(kExpected[i].second));
    }
}

// Follows docking keys through to colours. DockSplitterDragBrush, for example, stands for
// Accent.Active and so gives 0xFFE57C00 in Dark and 0xFF9E5500 in Light.
TEST(DockBrushesTest, ColoursFollowTheVariantAndSharedTargetsAgree)
{
    const std::unique_ptr<ThemeRegistry> registry = programRegistry();
    ThemeRegistry& theme = *registry;
    DockBrushes::apply(theme);
    // Accent.Active of each variant, as the accent table gives it.
    EXPECT_EQ(theme.color(u"DockSplitterDragBrush"_s, Dark).rgba(), 0xFFE57C00u);
    EXPECT_EQ(theme.color(u"DockSplitterDragBrush"_s, Light).rgba(), 0xFF9E5500u);
    theme.setVariant(Light);
    // Asked without a variant, the registry uses the one just set, so the answer must equal that
    // of the explicit Light lookup above.
    EXPECT_EQ(theme.color(u"DockSplitterDragBrush"_s).rgba(), 0xFF9E5500u);
    // The program's window ground, not the base kit's.
    EXPECT_EQ(theme.color(u"DockThemeBackgroundBrush"_s, Light).rgba(), 0xFFF3F4F6u);
    EXPECT_EQ(theme.color(u"DockSurfaceWorkbenchBrush"_s, Dark).rgba(), 0xFF1B1B20u);
    for (ThemeVariant v : {Light, Dark}) {
        // Sidebar and editor both stand for WindowDefaultBackground, splitter hover and target
        // indicator both for Accent.Primary. Pointers are compared, not colours, so two entries
        // that merely look alike would not pass.
        EXPECT_EQ(theme.find(u"DockSurfaceSidebarBrush"_s, v),
                  theme.find(u"DockSurfaceEditorBrush"_s, v));
        EXPECT_EQ(theme.find(u"DockSplitterHoverBrush"_s, v),
                  theme.find(u"DockTargetIndicatorBrush"_s, v));
        EXPECT_EQ(theme.aliasTarget(u"DockSeparatorBrush"_s), u"SemiColorBorder"_s);
    }
    // Light and Dark have separate entries for Accent.Active, so the one docking key must lead to
    // two different pointers.
    EXPECT_NE(theme.find(u"DockSplitterDragBrush"_s, Light),
              theme.find(u"DockSplitterDragBrush"_s, Dark));
}

TEST(DockBrushesTest, BothVariantsHoldTheSameFortyKeysAndApplyingAgainReplacesThem)
{
    const std::unique_ptr<ThemeRegistry> registry = programRegistry();
    ThemeRegistry& theme = *registry;
    // Counted before apply(), so the test need not know how many keys the table holds.
    const qsizetype before = theme.keys().size();
    DockBrushes::apply(theme);
    DockBrushes::apply(theme);
    // Applying twice must still add 40 keys, not 80: the second call puts its keys in place of the
    // first call's.
    EXPECT_EQ(theme.keys().size(), before + 40);
    QStringList light = dockKeys(theme, Light);
    QStringList dark = dockKeys(theme, Dark);
    EXPECT_EQ(light.size(), 40);
    EXPECT_EQ(light, dark);
    // The table's own keys keep their values.
    EXPECT_EQ(theme.color(u"Docks.HeaderBackground"_s, Dark).rgba(), 0xFF151519u);
    EXPECT_EQ(theme.color(u"Accent.Active"_s, Light).rgba(), 0xFF9E5500u);
}

TEST(DockBrushesTest, AMissingProgramKeyLeavesItsDockingKeyOut)
{
    // Neither Accent.Active nor Card.Background nor the window ground.
    const QString table = uR"(
dictionary Accent resources
brush     Accent.Primary                             #FFE07A00 #FFFF8C00
dictionary SemiTheme base
brush     SemiColorText0                             #FF1C1F23 #FFF2F2F4
brush     SemiColorText1                             #FF41464F #FFC6C8CE
brush     SemiColorBorder                            #FFD0D3D9 #FF3A3A42
)"_s;
    ThemeRegistry theme(parse(table));
    DockBrushes::apply(theme);
    for (ThemeVariant v : {Light, Dark}) {
        SCOPED_TRACE(v == Dark ? "Dark" : "Light");
        // One docking key for each of four absent targets: Accent.Active, Card.Background,
        // WindowDefaultBackground and SemiColorFill0. A null result shows that the name is
        // unknown, not that it has some default colour.
        for (const char* missing : {"DockSplitterDragBrush", "DockSurfaceWorkbenchBrush",
                                    "DockThemeBackgroundBrush", "DockTabHoverBackgroundBrush"})
            EXPECT_EQ(theme.find(QString::fromLatin1(missing), v), nullptr) << missing;
        // A missing target must not stop the others: keys whose target is in the table still lead
        // to its entry.
        EXPECT_EQ(theme.find(u"DockSplitterHoverBrush"_s, v), theme.find(u"Accent.Primary"_s, v));
        EXPECT_EQ(theme.find(u"DockTabForegroundBrush"_s, v), theme.find(u"SemiColorText1"_s, v));
        // The four brushes of the small table serve 19 of the 40 pairs in kExpected: 4 stand for
        // Accent.Primary, 7 for SemiColorText0, 3 for SemiColorText1 and 5 for SemiColorBorder.
        EXPECT_EQ(dockKeys(theme, v).size(), 19);
    }
}

TEST(DockBrushesTest, RootKeysAreSearchedFirstAndSetPerVariant)
{
    // The first colour of a brush line is the Light one, the second the Dark one. The four values
    // all differ, so a colour alone tells which key and variant it came from.
    ThemeRegistry theme(parse(uR"(
dictionary Colours resources
brush     Ink                                        #FF000001 #FF000002
brush     Paper                                      #FF0000A1 #FF0000A2
)"_s));
    // Root slots are given entry pointers, here borrowed from the registry's own table. They are
    // fetched before any slot is set, while the names still lead to the table.
    const ThemeEntry* inkLight = theme.find(u"Ink"_s, Light);
    const ThemeEntry* paperDark = theme.find(u"Paper"_s, Dark);
    // A root key may hide a key of the table.
    theme.setRootSlots(Light, {{u"Paper"_s, inkLight, false}, {u"Edge"_s, inkLight, false}});
    // Dark gets Edge but no Paper. That is why Paper below has Ink's 0xFF000001 in Light and the
    // table's own 0xFF0000A2 in Dark.
    theme.setRootSlots(Dark, {{u"Edge"_s, paperDark, false}});
    EXPECT_EQ(theme.color(u"Paper"_s, Light).rgba(), 0xFF000001u);
    EXPECT_EQ(theme.color(u"Paper"_s, Dark).rgba(), 0xFF0000A2u);
    EXPECT_EQ(theme.color(u"Edge"_s, Light).rgba(), 0xFF000001u);
    EXPECT_EQ(theme.color(u"Edge"_s, Dark).rgba(), 0xFF0000A2u);
    theme.setVariant(Light);
    // The slot names only Edge, so the names Ink and Colours have to be found from the entry it
    // was given.
    EXPECT_EQ(theme.aliasTarget(u"Edge"_s), u"Ink"_s);
    EXPECT_EQ(theme.dictionaryOf(u"Edge"_s, Light), u"Colours"_s);

    // Setting one variant again leaves the other's keys alone.
    theme.setRootSlots(Light, {});
    // The empty list clears Light's slots: Edge, which the table does not have, is gone, and Paper
    // shows the table's 0xFF0000A1 again.
    EXPECT_EQ(theme.find(u"Edge"_s, Light), nullptr);
    EXPECT_EQ(theme.color(u"Paper"_s, Light).rgba(), 0xFF0000A1u);
    EXPECT_EQ(theme.find(u"Edge"_s, Dark), paperDark);
}

// Only reads the process-wide registry, so it leaves nothing behind for other tests.
TEST(DockBrushesTest, DockingResourcesOfTheTable)
{
    const ThemeRegistry& theme = ThemeRegistry::instance();
    const ThemeData& data = theme.data();
    qsizetype lastResources = -1;
    // Keeps the index of the last dictionary that is not a base one, wherever the base ones stand
    // in the list.
    for (qsizetype i = 0; i < static_cast<qsizetype>(data.dictionaries.size()); ++i) {
        if (!data.dictionaries[i].isBase)
            lastResources = i;
    }
    // With no such dictionary the index is still -1, which must not be used on the list below.
    ASSERT_GE(lastResources, 0);
    // Merged after the program's other dictionaries: searched first.
    EXPECT_EQ(data.dictionaries[lastResources].name, u"DocksResources"_s);
    EXPECT_EQ(theme.color(u"Docks.HeaderBackground"_s, Light).rgba(), 0xFFDDE0E6u);
    EXPECT_EQ(theme.color(u"Docks.HeaderBackground"_s, Dark).rgba(), 0xFF151519u);
    // The alpha byte is 00, so the indicator is fully transparent in both variants.
    for (ThemeVariant v : {Light, Dark})
        EXPECT_EQ(theme.color(u"DockTabActiveIndicatorBrush"_s, v).rgba(), 0x00FFFFFFu);
    // The expected value is 0, so -1 is passed as the fallback to keep a missing key from looking
    // like a thickness of 0.
    EXPECT_EQ(theme.number(u"DockToolChromeDividerThickness"_s, -1), 0);
    EXPECT_EQ(theme.number(u"DockDocumentTabStripSeparatorSize"_s, -1), 0);
    EXPECT_EQ(theme.geometry(u"DockToolIconCloseGeometry"_s), u"M0,0 L8,8 M8,0 L0,8"_s);
    EXPECT_EQ(theme.geometry(u"DockIconMenuGeometry"_s), u"M0,0 L3,3 L6,0"_s);
    // One shape for the pin, pinned or not.
    for (const QString& key : {u"DockIconPinGeometry"_s, u"DockIconPinnedGeometry"_s})
        EXPECT_EQ(theme.geometry(key), u"M7.40,1.04 L8.96,2.60 L6.06,5.49 L5.99,7.40 "
                                       u"L2.60,4.01 L4.51,3.94 Z M4.29,5.71 L1.46,8.54"_s);
}

} // namespace
} // namespace vexlane
