// The settings window's pages: each change stored and saved at once, nothing while a page
// fills, the stake text's rules, the relayer key's three states, and the diagnostics
// switches, report and log folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/AppDataFolder.h"
#include "base/Error.h"
#include "base/async/Clock.h"
#include "app/windows/settings/SettingsTestSupport.h"
#include "app/diagnostics/LogSetup.h"
#include "app/localization/Loc.h"
#include "app/services/AppSounds.h"
#include "app/services/MemoryKeychain.h"
#include "app/services/PolymarketRelayerKey.h"
#include "app/services/SecretStore.h"
#include "app/windows/settings/DiagnosticsViewModel.h"
#include "app/windows/settings/GeneralViewModel.h"
#include "app/windows/settings/LadderSettingsViewModel.h"
#include "app/windows/settings/PolymarketSettingsViewModel.h"
#include "app/windows/settings/SoundItemViewModel.h"
#include "app/windows/settings/SoundViewModel.h"
#include "fakes/RefusedPort.h"
#include "app/mvvm/UiExceptionSinkScope.h"
#include "polymarket/stock/PolymarketStock.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

// Keeps the order and the repeats of its arguments, which the parser cases rely on: {"5", "5"}
// stays a list of two.
QList<Decimal> decs(std::initializer_list<const char*> texts)
{
    QList<Decimal> out;
    for (const char* t : texts)
        out.append(dec(t));
    return out;
}

// ---- Ladder: the stake text ----

struct ParseCase {
    // Goes into the trace of a failing row, since the table runs in one loop and the values alone
    // would not say which row broke.
    const char* name;
    QString text;
    std::optional<QList<Decimal>> values; // none: not valid
};

// One bad piece refuses the whole text: "5, ten" gives no value at all, not a list holding 5.
TEST(LadderStakeText, ParseSplitsChecksAndKeepsTheOrder)
{
    // A comma splits and is neither a decimal mark nor a grouping mark, so "2,5" is two stakes,
    // while "1,000" becomes 1 and 000 and falls on the zero. The limits are tested from both
    // sides: eight values pass and nine fail, 999999999999.99 passes and 1000000000000 fails. A
    // single plus is accepted before or after the digits, a minus in neither place.
    const ParseCase cases[] = {
        {"Commas", u"5, 10, 25"_s, decs({"5", "10", "25"})},
        {"SemicolonSpaceTab", u"5;10 25\t50"_s, decs({"5", "10", "25", "50"})},
        {"Fraction", u"2.5"_s, decs({"2.5"})},
        {"CommaIsASeparator", u"2,5"_s, decs({"2", "5"})},
        {"GroupedThousandIsTwoPieces", u"1,000"_s, std::nullopt},
        {"NineValues", u"1 2 3 4 5 6 7 8 9"_s, std::nullopt},
        {"EightValues", u"1 2 3 4 5 6 7 8"_s, decs({"1", "2", "3", "4", "5", "6", "7", "8"})},
        {"Empty", u""_s, std::nullopt},
        {"OnlySeparators", u" ,;\t ,"_s, std::nullopt},
        {"Zero", u"0"_s, std::nullopt},
        {"Negative", u"-5"_s, std::nullopt},
        {"Letters", u"5, ten"_s, std::nullopt},
        {"Exponent", u"1e3"_s, std::nullopt},
        {"LeadingPlus", u"+5"_s, decs({"5"})},
        {"TrailingMinus", u"5-"_s, std::nullopt},
        {"TrailingPlus", u"5+"_s, decs({"5"})},
        {"Repeats", u"5,5"_s, decs({"5", "5"})},
        {"Currency", u"$5"_s, std::nullopt},
        {"Parentheses", u"(5)"_s, std::nullopt},
        {"TwoSigns", u"+-5"_s, std::nullopt},
        {"BelowATrillion", u"999999999999.99"_s, decs({"999999999999.99"})},
        {"ATrillionOrMore", u"5 1000000000000"_s, std::nullopt},
        {"TwentyNineDigits", u"12345678901234567890123456789"_s, std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so a refused text (nullopt) and an accepted list can never count as
        // equal.
        EXPECT_EQ(LadderSettingsViewModel::parse(c.text), c.values);
    }
}

// Halves round away from zero: 0.125 gives 0.13, where rounding half to even would give 0.12.
// Trailing zeros are dropped (2.50 gives 2.5) and thousands get no separator. A separator would be
// harmful, because the parser would split the text at a comma.
TEST(LadderStakeText, TextShowsAtMostTwoDecimals)
{
    const struct {
        const char* value;
        const char* text;
    } cases[] = {
        {"2.555", "2.56"}, {"2.50", "2.5"}, {"100", "100"}, {"0.125", "0.13"}, {"1000", "1000"}};
    for (const auto& c : cases)
        EXPECT_EQ(LadderSettingsViewModel::text(dec(c.value)), QString::fromLatin1(c.text))
            << c.value;
}

// ---- Ladder page ----

class LadderPageTest : public test::AppDataFolder {};

// The record is prepared before the page is made, because the page fills itself from it. Both
// prepared values differ from what the page shows, so a page that wrote its own display back would
// be caught even without a save.
TEST_F(LadderPageTest, FillingSavesNothingAndShowsTheConnectedKindsPresets)
{
    test::SettingsServices s(StockType::Betfair);
    s.settings->record.weightDepth = 7; // not an option: shows the whole book, stays 7
    // Three decimals on purpose: the text shows 2.56, so storing the shown text again would change
    // the preset.
    s.settings->record.stakesFor(StockType::Betfair).stakePresets = decs({"2.555", "10"});

    LadderSettingsViewModel page(*s.settings, s.services->session());

    EXPECT_EQ(s.settings->saves, 0);
    EXPECT_EQ(page.selectedDepth().title, u"Whole book"_s);
    // Index 0 is the fallback for a depth that matches no option; the record is left alone until
    // the user picks one.
    EXPECT_EQ(page.selectedDepthIndex(), 0);
    EXPECT_EQ(s.settings->record.weightDepth, 7);
    EXPECT_EQ(page.stakes(), u"2.56, 10"_s);
    EXPECT_FALSE(page.hasStakesError());
    // Shown rounded, kept as stored until the text is edited.
    EXPECT_EQ(s.settings->record.stakesFor(StockType::Betfair).stakePresets.front().toString(),
              u"2.555"_s);
}

// Walks one page through refused, valid, valid and refused text. The save count moves by one for a
// valid edit and stays put for a refused one.
TEST_F(LadderPageTest, EachValidEditStoresAndSavesAtOnce)
{
    test::SettingsServices s(StockType::Betfair);
    LadderSettingsViewModel page(*s.settings, s.services->session());
    // A reference into the live record, not a copy, so each later check sees what the page has
    // stored since.
    const QList<Decimal>& presets = s.settings->record.stakesFor(StockType::Betfair).stakePresets;

    page.setStakes(u""_s);
    EXPECT_TRUE(page.hasStakesError());
    EXPECT_EQ(page.stakesError(), u"Numbers above zero, separated by commas, up to 8 of them."_s);
    EXPECT_EQ(s.settings->saves, 0);
    // The five presets the record starts with for this exchange; the refused empty text has not
    // replaced them.
    EXPECT_EQ(presets, decs({"5", "10", "25", "50", "100"}));

    // Typing 25 passes through 2, which is valid by itself. Both steps are stored and saved, with
    // no waiting for the typing to end, so the count goes to 1 and then 2.
    page.setStakes(u"2"_s);
    EXPECT_FALSE(page.hasStakesError());
    EXPECT_EQ(s.settings->saves, 1);
    EXPECT_EQ(presets, decs({"2"}));
    page.setStakes(u"25"_s);
    EXPECT_EQ(s.settings->saves, 2);
    EXPECT_EQ(presets, decs({"25"}));

    page.setStakes(u"25, x"_s); // refused: the stored presets stay
    EXPECT_TRUE(page.hasStakesError());
    EXPECT_EQ(s.settings->saves, 2);
    EXPECT_EQ(presets, decs({"25"}));
    // The refused text stays in the box for the user to correct, so from here the box and the
    // stored presets differ.
    EXPECT_EQ(page.stakes(), u"25, x"_s);
}

TEST_F(LadderPageTest, DepthAndTradedColumnAreStoredAndSaved)
{
    test::SettingsServices s(StockType::Polymarket);
    // Set here so that the later switch to false is a real change, whatever value a new record
    // starts with.
    s.settings->record.showTraded = true;
    LadderSettingsViewModel page(*s.settings, s.services->session());
    EXPECT_EQ(page.selectedDepth().title, u"Best 3"_s);

    // The index is a position in the option list, while the record holds the depth itself:
    // position 3 stores 10.
    page.setSelectedDepthIndex(3);
    EXPECT_EQ(page.selectedDepth().title, u"Best 10"_s);
    EXPECT_EQ(s.settings->record.weightDepth, 10);
    EXPECT_EQ(s.settings->saves, 1);
    page.setSelectedDepthIndex(3); // the same option
    page.setSelectedDepthIndex(9); // outside the list
    // Neither the repeated index nor the one past the end may save, so the count is still 1 from
    // the first pick.
    EXPECT_EQ(s.settings->saves, 1);

    page.setShowTraded(false);
    EXPECT_FALSE(s.settings->record.showTraded);
    EXPECT_EQ(s.settings->saves, 2);
    page.setShowTraded(false);
    EXPECT_EQ(s.settings->saves, 2);
}

// Presets are kept per exchange kind, so with none connected there is no place to store them. The
// text is still checked, and the error line works as usual.
TEST_F(LadderPageTest, WithoutAConnectedExchangeTheStakesAreOnlyChecked)
{
    test::SettingsServices s(std::nullopt);
    LadderSettingsViewModel page(*s.settings, s.services->session());
    EXPECT_EQ(page.stakes(), QString());

    page.setStakes(u"5, 10"_s);
    EXPECT_FALSE(page.hasStakesError());
    EXPECT_EQ(s.settings->saves, 0);
    // Not even an empty entry may be added, which a lookup that creates missing entries could do.
    EXPECT_TRUE(s.settings->record.stakes.isEmpty());
    page.setStakes(u"0"_s);
    EXPECT_TRUE(page.hasStakesError());
}

// ---- General page ----

TEST(GeneralPage, PickingALanguageStoresSavesAndSwitchesTheTexts)
{
    test::CountingSettings settings;
    settings.record.language = AppLanguage::Spanish;
    // A Loc of this test's own instead of Loc::instance(), so switching it to Italian cannot leak
    // into other tests.
    Loc loc(&Loc::readResourceFile);

    GeneralViewModel page(settings, loc);
    EXPECT_EQ(page.selectedLanguage().title, u"Español"_s);
    EXPECT_EQ(settings.saves, 0);
    EXPECT_EQ(loc.language(), AppLanguage::English); // filling switches nothing

    // One setter call does three things: it writes the record, saves it and switches the Loc the
    // page was given.
    page.setSelectedIndex(2);
    EXPECT_EQ(settings.record.language, AppLanguage::Italian);
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(loc.language(), AppLanguage::Italian);
    // Checks only that the title is no longer the English one, so rewording the translation does
    // not break the test.
    EXPECT_NE(loc.t(u"Settings_Title"_s), u"Settings"_s);

    // Picking the language already chosen must not save again.
    page.setSelectedIndex(2);
    EXPECT_EQ(settings.saves, 1);

    // The option titles are the languages' own names, whatever the language.
    QStringList titles;
    // Each option is a map with keys such as title and flagPath, the shape the list in the window
    // reads; renaming a key has to be done on both sides.
    for (const QVariant& option : page.languages())
        titles.append(option.toMap().value(u"title"_s).toString());
    EXPECT_EQ(titles, (QStringList{u"English"_s, u"Português"_s, u"Italiano"_s, u"Español"_s}));
    EXPECT_EQ(page.languages()[2].toMap().value(u"flagPath"_s).toString(),
              u"qrc:/Vexlane/App/assets/flags/it.svg"_s);
    // QFile does not open qrc: URLs, so the same resource is looked up by its ":/" path. This
    // shows that the flag is really built in and not just named.
    EXPECT_TRUE(QFile::exists(u":/Vexlane/App/assets/flags/it.svg"_s));
}

TEST(GeneralPage, AnUnknownStoredLanguageShowsEnglish)
{
    test::CountingSettings settings;
    // A number outside the languages on offer, as a damaged or foreign settings file might hold.
    // The page falls back to index 0 for display and leaves the 9 in the record, so merely opening
    // the page does not overwrite it.
    settings.record.language = AppLanguage(9);
    Loc loc(&Loc::readResourceFile);
    GeneralViewModel page(settings, loc);
    EXPECT_EQ(page.selectedIndex(), 0);
    EXPECT_EQ(settings.record.language, AppLanguage(9));
    EXPECT_EQ(settings.saves, 0);
}

// ---- Sounds page ----

TEST(SoundPage, OpeningAddsTheSixDefaultsWithoutSaving)
{
    // Starts with no sound entries at all, so the six found later were added by the page.
    test::CountingSettings settings;
    test::PreviewSounds sounds;
    SoundViewModel page(settings, sounds);

    ASSERT_EQ(page.itemCount(), 6);
    EXPECT_EQ(settings.saves, 0);
    // The defaults go into the record in memory although nothing is saved. Later edits then find
    // an entry to change for each sound.
    EXPECT_EQ(int(settings.record.sounds.events.size()), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Rows follow the order of AppSounds::all(), so one index serves the page and the table.
        const SoundEvent& row = AppSounds::all()[size_t(i)];
        EXPECT_EQ(page.item(i)->title(), row.title);
        EXPECT_EQ(page.item(i)->file(), row.file);
        EXPECT_TRUE(page.item(i)->isEnabled());
        EXPECT_EQ(page.item(i)->volume(), 70);
    }
    // A single role hands the whole row object to the view; title, switch and volume are then read
    // from that object.
    EXPECT_EQ(page.items()->roleNames().values(), QList<QByteArray>{"item"});
}

TEST(SoundPage, EverySwitchAndSliderStepIsSaved)
{
    test::CountingSettings settings;
    // Stored before the page opens, with both values off their defaults (enabled, 70). The page
    // has to keep this entry while it adds the missing ones.
    settings.record.sounds.optionFor(AppSound::OrderMatched) = SoundOption{false, 40};
    test::PreviewSounds sounds;
    SoundViewModel page(settings, sounds);
    // The sound's number is used as the row index, which holds as long as the rows stand in the
    // order of the AppSound values.
    SoundItemViewModel& matched = *page.item(int(AppSound::OrderMatched));
    SoundItemViewModel& placed = *page.item(int(AppSound::OrderPlaced));
    EXPECT_FALSE(matched.isEnabled());
    EXPECT_EQ(matched.volume(), 40);

    page.setSoundsEnabled(false);
    EXPECT_FALSE(settings.record.sounds.enabled);
    EXPECT_EQ(settings.saves, 1);
    page.setSoundsEnabled(false);
    EXPECT_EQ(settings.saves, 1);

    // A drag from 70 to 50 passes three steps before it stops.
    QList<qint32> stored;
    // CountingSettings emits changed from inside save(), so this list holds the volume that was in
    // the record at each save. A save made before the value was written would show up as an old
    // number.
    QObject::connect(&settings, &ISettingManager::changed, [&] {
        stored.append(settings.record.sounds.optionFor(AppSound::OrderPlaced).volume);
    });
    // Five calls but four changes: the second 50 equals the current value, so it is neither stored
    // nor saved again.
    for (int volume : {65, 60, 55, 50, 50})
        placed.setVolume(volume);
    EXPECT_EQ(stored, (QList<qint32>{65, 60, 55, 50}));

    placed.setIsEnabled(false);
    EXPECT_FALSE(settings.record.sounds.optionFor(AppSound::OrderPlaced).enabled);
    // Switching a sound off keeps its volume, so switching it on again brings back 50.
    EXPECT_EQ(settings.record.sounds.optionFor(AppSound::OrderPlaced).volume, 50);
    // One save for the main switch, four for the volume steps and one for the row's switch make 6.
    EXPECT_EQ(settings.saves, 6);
}

TEST(SoundPage, PreviewPlaysAtTheRowsVolumeWhateverTheSwitches)
{
    test::CountingSettings settings;
    // The main switch and the row's own switch are both off here, so a preview that respected
    // either of them would leave the journal empty.
    settings.record.sounds.enabled = false;
    test::PreviewSounds sounds;
    SoundViewModel page(settings, sounds);
    SoundItemViewModel& failed = *page.item(int(AppSound::OrderFailed));
    failed.setIsEnabled(false);
    failed.setVolume(35);

    ASSERT_TRUE(failed.previewCommand()->canExecute());
    failed.previewCommand()->execute();
    // The journal must hold an emit entry with the row's volume. A preview through play() would be
    // written as "play" without a volume, and a second sound would add an entry.
    EXPECT_EQ(sounds.journal, QStringList{u"emit %1 35"_s.arg(int(AppSound::OrderFailed))});
}

// ---- Relayer key page ----

const QString kSettingsEntry = u"Polymarket-RelayerKey"_s;

/// A Polymarket adapter whose every address is a closed loopback port.
std::shared_ptr<PolymarketStock> loopbackSettingsPolymarket()
{
    PolymarketStockOptions o;
    // Connections to this port are refused, so a request made by the adapter fails on this machine
    // and never reaches a real service.
    const fakes::RefusedPort& nobody = fakes::RefusedPort::forProgram();
    const QString closed = nobody.url(u"http"_s, QString());
    o.clobBase = o.gammaBase = o.dataBase = o.relayerBase = o.webSite = closed;
    o.marketStreamUri = o.userStreamUri = o.sportsStreamUri = nobody.url(u"ws"_s, QString());
    // Made as the adapter type but returned as PolymarketStock, so a test can hand it to the page
    // as IStock and still read relayerKey() from it.
    return std::make_shared<StockAdapter<PolymarketStock>>(o);
}

// Accepted are 32 bare digits, the hyphenated form alone or in matching braces or parentheses, and
// the nested 0x form with or without blanks after its commas. Braces around bare digits, a mixed
// pair of brackets or a missing hyphen are refused. The check does not trim: a trailing newline
// fails here, and blanks around a key are removed by the save step before it.
TEST(RelayerKeyText, OnlyTheUsualGuidFormsAreKeys)
{
    const struct {
        const char* text;
        bool key;
    } cases[] = {
        {"7c3e9a15d2f44b8e9a613f5b2c8d7e40", true},
        {"7C3E9A15-D2F4-4B8E-9A61-3F5B2C8D7E40", true},
        {"{7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40}", true},
        {"(7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40)", true},
        {"{0x7c3e9a15,0xd2f4,0x4b8e,{0x9a,0x61,0x3f,0x5b,0x2c,0x8d,0x7e,0x40}}", true},
        {"{0x7c3e9a15, 0xd2f4, 0x4b8e, {0x9a, 0x61, 0x3f, 0x5b, 0x2c, 0x8d, 0x7e, 0x40}}", true},
        {"7c3e9a15d2f44b8e9a613f5b2c8d7e4", false},   // 31 digits
        {"7c3e9a15d2f44b8e9a613f5b2c8d7e400", false}, // 33 digits
        {"7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e4g", false},
        {"7c3e9a15-d2f44b8e-9a61-3f5b2c8d7e40", false},
        {"{7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40)", false},
        {"{7c3e9a15d2f44b8e9a613f5b2c8d7e40}", false},
        {"7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40\n", false},
        {"{0x7c3e9a15,0xd2f4,0x4b8e,{0x9a,0x61,0x3f,0x5b,0x2c,0x8d,0x7e}}", false},
        {"relayer", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PolymarketSettingsViewModel::isRelayerKey(QString::fromLatin1(c.text)), c.key)
            << c.text;
}

// Opens pages over one fake store and one relayer key object that both outlive them. A test can
// therefore close a page, open another and see what was really kept.
class RelayerPageTest : public ::testing::Test {
protected:
    // The page learns asynchronously whether the store works and whether a key is there, and its
    // state means nothing before isReady(). The wait uses EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value. The lambda reads current at the time of
    // the call, so a test may also set it after opening.
    std::unique_ptr<PolymarketSettingsViewModel> open()
    {
        auto page = std::make_unique<PolymarketSettingsViewModel>(relayer, store,
                                                                  [this] { return current; });
        EXPECT_TRUE(test::spinUntil([&] { return page->isReady(); }));
        return page;
    }
    // Runs the event loop until the command has ended, whether the key was stored, refused or
    // failed. Checks made right after execute() could see a half-finished save.
    static void save(PolymarketSettingsViewModel& page)
    {
        page.saveCommand()->execute();
        EXPECT_TRUE(test::spinUntil([&] { return !page.saveCommand()->isRunning(); }));
    }
    static void remove(PolymarketSettingsViewModel& page)
    {
        page.deleteCommand()->execute();
        EXPECT_TRUE(test::spinUntil([&] { return !page.deleteCommand()->isRunning(); }));
    }

    // Declared before relayer, which is built on it; members are destroyed in reverse order, so
    // the store also goes last.
    fakes::FakeSecretStore store;
    PolymarketRelayerKey relayer{store, Logger(u"App"_s)};
    // Null unless a test sets it, which stands for no exchange in use.
    std::shared_ptr<IStock> current;
};

TEST_F(RelayerPageTest, WithoutAStoreOnlyTheNoStoreLineShows)
{
    fakes::FakeSecretStore none(false);
    PolymarketRelayerKey key(none, Logger(u"App"_s));
    PolymarketSettingsViewModel page(key, none, {});
    ASSERT_TRUE(test::spinUntil([&] { return page.isReady(); }));
    EXPECT_FALSE(page.canStore());
    EXPECT_FALSE(page.canEdit());
    EXPECT_FALSE(page.isStored());
    // A well-formed key, so the disabled save command can be due only to the missing store and not
    // to the text.
    page.setKeyText(u"7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40"_s);
    EXPECT_FALSE(page.saveCommand()->canExecute());
    EXPECT_FALSE(page.deleteCommand()->canExecute());
}

// Uses the real SecretStore over a keychain in memory, because the difference under test, a clear
// "no backend" against a mere delay, is made below the page.
TEST(RelayerPageProbe, OnlyAnAnswerOfNoBackendShowsTheNoStoreLine)
{
    const struct {
        const char* name;
        bool noBackend; // else the keychain answers 12 s after the question
    } cases[] = {{"NoBackend", true}, {"LateAnswer", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        auto keychain = std::make_shared<test::MemoryKeychain>();
        if (c.noBackend)
            keychain->readFailure =
                test::MemoryKeychain::Failure{QKeychain::NoBackendAvailable, u"None"_s};
        else
            keychain->silent = true;
        SecretStore::Options options;
        // The store keeps a pointer to this clock, so the clock is declared first and outlives it.
        // Time moves only when the test advances it.
        options.clock = &clock;
        SecretStore store(keychain, Logger(u"App"_s), options);
        PolymarketRelayerKey key(store, Logger(u"App"_s));
        PolymarketSettingsViewModel page(key, store, {});
        if (c.noBackend) {
            ASSERT_TRUE(test::spinUntil([&] { return page.isReady(); }));
            EXPECT_FALSE(page.canStore()) << "the no-store line shows";
            continue;
        }
        // Passes the probe limit with the question still open. Running out of time must not be
        // taken for a missing backend.
        clock.advance(SecretStore::kProbeLimitMs);
        // Runs queued work a few times so that a wrong state change would have its chance to
        // appear. Waiting on a condition is no use here, because the point is that nothing
        // happens.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(page.isReady()) << "no state, so no no-store line, while unanswered";
        clock.advance(2'000);
        // The answer held back until now is delivered after the limit, and the page must still
        // accept it and become editable.
        keychain->answerLate();
        ASSERT_TRUE(test::spinUntil([&] { return page.isReady(); }));
        EXPECT_TRUE(page.canStore());
        EXPECT_TRUE(page.canEdit());
        page.setKeyText(u"7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40"_s);
        page.saveCommand()->execute();
        ASSERT_TRUE(test::spinUntil([&] { return !page.saveCommand()->isRunning(); }));
        EXPECT_TRUE(page.isStored());
        // The keychain item is named by service and entry together, and its value is the key text
        // as typed, in bytes.
        EXPECT_EQ(keychain->items.value(u"Vexlane.App/Polymarket-RelayerKey"_s),
                  QByteArray("7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40"));
        // After the late answer and the save, no timer may be left waiting on the clock.
        EXPECT_EQ(clock.pendingTimers(), 0);
    }
}

TEST_F(RelayerPageTest, AKeychainThatCannotTellOffersNothingToStoreOver)
{
    store.entries.insert(kSettingsEntry, u"7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40"_s);
    // Makes the question whether the entry exists fail, although the entry is there. The failure
    // is used up by the first opening, so the second one gets a true answer.
    store.script(u"exists "_s + kSettingsEntry, fakes::FakeSecretStore::Scripted::Fail);
    // Has to start before the page opens, since the warning is written during opening.
    ScopedLogCapture log;
    auto page = open();
    EXPECT_TRUE(page->canStore());
    EXPECT_TRUE(page->isUnreadable());
    EXPECT_FALSE(page->isStored());
    EXPECT_FALSE(page->canEdit()) << "no box for a new key over one that may be there";
    // Another valid key: if save were enabled, it would replace the stored one, which the check on
    // the store would show.
    page->setKeyText(u"0b7c1a52-6f4e-4a8e-9d3f-2c1b5e7a9f10"_s);
    EXPECT_FALSE(page->saveCommand()->canExecute());
    EXPECT_FALSE(page->deleteCommand()->canExecute());
    EXPECT_EQ(store.entries.value(kSettingsEntry), u"7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40"_s);
    EXPECT_TRUE(log->messages().contains(
        u"The keychain could not tell whether a relayer key is stored"_s));

    // Opened again once the keychain answers: the stored row.
    page.reset();
    page = open();
    EXPECT_FALSE(page->isUnreadable());
    EXPECT_TRUE(page->isStored());
    EXPECT_TRUE(page->deleteCommand()->canExecute());
}

TEST_F(RelayerPageTest, ARefusedTextStoresNothingAndTheNextEditHidesTheLine)
{
    auto page = open();
    EXPECT_TRUE(page->canEdit());
    EXPECT_FALSE(page->saveCommand()->canExecute()); // empty box
    page->setKeyText(u"   "_s);
    EXPECT_FALSE(page->saveCommand()->canExecute()); // blanks only

    // The save command is enabled for any text that is not blank, and the form is checked on
    // saving. That is why these wrong texts get as far as the error line.
    for (const QString& text : {u"7c3e9a15d2f44b8e9a613f5b2c8d7e4"_s, u"relayer"_s}) {
        page->setKeyText(text);
        ASSERT_TRUE(page->saveCommand()->canExecute());
        save(*page);
        EXPECT_TRUE(page->isInvalid()) << text.toStdString();
        EXPECT_EQ(page->keyText(), text);
        EXPECT_FALSE(page->isStored());
        EXPECT_TRUE(store.entries.isEmpty());
        // Any edit hides the line, not just a correcting one: the first text grows from 31 to 32
        // digits and becomes valid, while "relayer0" is still no key.
        page->setKeyText(text + u'0');
        EXPECT_FALSE(page->isInvalid());
    }
}

TEST_F(RelayerPageTest, SaveTrimsKeepsBracesAndHandsThePolymarketAdapterTheKey)
{
    const std::shared_ptr<PolymarketStock> polymarket = loopbackSettingsPolymarket();
    current = polymarket;
    auto page = open();

    // Blanks and the tab around the key are cut before it is stored. The braces belong to an
    // accepted form and stay, so the store and the adapter get the same text.
    page->setKeyText(u"  {7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40}\t"_s);
    save(*page);
    EXPECT_EQ(store.entries.value(kSettingsEntry), u"{7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40}"_s);
    EXPECT_EQ(polymarket->relayerKey(), u"{7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40}"_s);
    EXPECT_EQ(page->keyText(), QString());
    EXPECT_TRUE(page->isStored());
    // With a key stored there is no box for a new one; the user has to delete the key first.
    EXPECT_FALSE(page->canEdit());
    EXPECT_TRUE(page->deleteCommand()->canExecute());
    EXPECT_FALSE(page->saveCommand()->canExecute());

    // Reopened: the stored row, never the key.
    page.reset();
    page = open();
    EXPECT_TRUE(page->isStored());
    EXPECT_EQ(page->keyText(), QString());

    remove(*page);
    EXPECT_FALSE(store.entries.contains(kSettingsEntry));
    // Deleting must also take the key from the running adapter, or it would go on using a key the
    // user has removed.
    EXPECT_EQ(polymarket->relayerKey(), std::nullopt);
    EXPECT_FALSE(page->isStored());
    EXPECT_TRUE(page->canEdit());
}

TEST_F(RelayerPageTest, WithAnotherExchangeOnlyTheStoreChanges)
{
    auto betfair = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
    current = betfair;
    auto page = open();
    // Opening has already asked the store questions; clearing them leaves just the calls made by
    // the save.
    store.calls.clear();

    page->setKeyText(u"7c3e9a15d2f44b8e9a613f5b2c8d7e40"_s);
    save(*page);
    // Handing the key over asks the store only for a Polymarket adapter.
    EXPECT_EQ(store.calls, QStringList{u"save "_s + kSettingsEntry});
    EXPECT_TRUE(page->isStored());
}

TEST_F(RelayerPageTest, AFailingStoreIsReportedAndThePageStaysAsItWas)
{
    const std::shared_ptr<PolymarketStock> polymarket = loopbackSettingsPolymarket();
    current = polymarket;
    auto page = open();
    // Set after opening, so the page first becomes ready in the normal way and only the save
    // fails.
    store.saveFailure = u"The credential could not be written."_s;
    test::UiExceptionSinkScope sink;

    page->setKeyText(u"7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40"_s);
    save(*page);
    // The error goes from the command to the UI exception sink, with type name and message, and
    // does not come out of execute().
    EXPECT_EQ(sink.reports(),
              QStringList{u"InvalidOperationException: The credential could not be written."_s});
    EXPECT_EQ(page->keyText(), u"7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40"_s);
    EXPECT_FALSE(page->isStored());
    // A failed write is not a wrong key, so the error line for the text stays hidden.
    EXPECT_FALSE(page->isInvalid());
    // The adapter gets the key only after the store has taken it; otherwise the key would work
    // until the next start and then be gone.
    EXPECT_EQ(polymarket->relayerKey(), std::nullopt);
    EXPECT_TRUE(page->saveCommand()->canExecute()); // it can be tried again
}

// ---- Diagnostics page ----

class DiagnosticsPageTest : public test::AppDataFolder {
protected:
    // The base class sets up the data folder first, so that the services are built with it in
    // place.
    void SetUp() override
    {
        test::AppDataFolder::SetUp();
        services = std::make_unique<test::SettingsServices>(StockType::Betfair);
    }
    // A test here turns file logging on, which is not tied to the fixture, so it is switched off
    // for all of them while the data folder still exists.
    void TearDown() override
    {
        LogSetup::apply(false);
        test::AppDataFolder::TearDown();
    }

    // The page gets the fixture's own telemetry in place of the container's, so tests can set its
    // flag and count its writes.
    std::unique_ptr<DiagnosticsViewModel> open()
    {
        return std::make_unique<DiagnosticsViewModel>(
            settings(), services->services->session(), services->services->balance(), telemetry,
            [this](const QString& path) {
                // Noted before the throw, so a failed reveal still leaves its path in the list.
                revealed.append(path);
                if (revealFails)
                    throw IOException(u"no file manager"_s);
            });
    }

    test::CountingSettings& settings() { return *services->settings; }

    std::unique_ptr<test::SettingsServices> services;
    test::SwitchTelemetry telemetry;
    QStringList revealed;
    bool revealFails = false;
};

TEST_F(DiagnosticsPageTest, SwitchesReadOnceAndEachChangeIsAppliedAndSaved)
{
    settings().record.telemetryMine = true;
    settings().record.writeLog = false;
    telemetry.on = false;
    auto page = open();
    // The flag was put to off before opening, and SwitchTelemetry starts as on, so this shows the
    // page read it and did not assume a value.
    EXPECT_FALSE(page->telemetryOn());
    EXPECT_TRUE(page->telemetryMine());
    EXPECT_FALSE(page->writeLog());
    EXPECT_EQ(page->status(), QString());

    ScopedLogCapture log;
    // The values they already have: nothing saved, nothing logged.
    page->setTelemetryOn(false);
    page->setTelemetryMine(true);
    page->setWriteLog(false);
    EXPECT_EQ(settings().saves, 0);
    EXPECT_EQ(telemetry.writes, 0);
    EXPECT_TRUE(log->messages().isEmpty());

    page->setTelemetryOn(true);
    EXPECT_TRUE(telemetry.on);
    EXPECT_EQ(telemetry.writes, 1);
    page->setTelemetryMine(false);
    EXPECT_FALSE(settings().record.telemetryMine);
    // Still the first save after two changes: the telemetry switch is kept by the telemetry
    // service and not in the settings record.
    EXPECT_EQ(settings().saves, 1);

    page->setWriteLog(true);
    EXPECT_TRUE(settings().record.writeLog);
    EXPECT_EQ(settings().saves, 2);
    EXPECT_TRUE(log->messages().contains(u"Logging turned on from settings"_s));
}

TEST_F(DiagnosticsPageTest, AReportShowsItsPathAndIsRevealed)
{
    auto page = open();
    page->saveReportCommand()->execute();
    // Read with no waiting, so the command has to write the report and set the status before
    // execute() returns.
    const QString path = page->status();
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
    EXPECT_TRUE(QFile::exists(path));
    // Both sides go through QFileInfo, so a difference in how the path is written does not fail
    // the test.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(LogSetup::directory()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(u"vexlane-report-"_s));
    EXPECT_EQ(revealed, QStringList{path});
}

TEST_F(DiagnosticsPageTest, AFailingRevealKeepsThePathAndOnlyWarns)
{
    revealFails = true;
    auto page = open();
    ScopedLogCapture log;
    page->saveReportCommand()->execute();
    // The report itself was written, so its path stays on the page and the user can find the file
    // by hand.
    EXPECT_TRUE(QFile::exists(page->status()));
    EXPECT_TRUE(log->messages().contains(u"Could not open "_s + page->status()));

    page->openFolderCommand()->execute();
    EXPECT_EQ(revealed.last(), LogSetup::directory());
    EXPECT_TRUE(log->messages().contains(u"Could not open "_s + LogSetup::directory()));
}

TEST_F(DiagnosticsPageTest, AReportThatCannotBeWrittenSaysSo)
{
    // A file where the log folder belongs.
    writeBytes(LogSetup::directory(), "in the way");
    // With a plain file at that path the log folder cannot be made, so writing the report fails
    // without any change to access rights.
    auto page = open();
    ScopedLogCapture log;
    page->saveReportCommand()->execute();
    EXPECT_EQ(page->status(), u"The report could not be written."_s);
    EXPECT_TRUE(log->messages().contains(u"Could not write the diagnostics report"_s));
    // With no report written there is nothing to show, so the file manager must not be called.
    EXPECT_TRUE(revealed.isEmpty());
}

} // namespace
} // namespace vexlane
