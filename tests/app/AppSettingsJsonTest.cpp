// The settings file form: byte-exact output written by hand, strict reading, and the
// values a file may leave out or set to null.
#include <functional>

#include <gtest/gtest.h>

#include <QTimeZone>

#include "SettingsGolden.h"
#include "app/settings/AppSettingsJson.h"
#include "base/Error.h"
#include "common/TestSupport.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using vexlane::test::crlfLines;
using vexlane::test::dec;
using vexlane::test::defaultSettingsFile;

namespace {

// Every member away from its default, text that needs escaping, decimals with trailing
// zeros, maps in an order that is not sorted.
QByteArray everyMemberSetFile()
{
    return crlfLines({
        R"({)",
        R"(  "Theme": "Light",)",
        R"(  "Language": "PortugueseBrazil",)",
        R"(  "MarketCategory": "Sports",)",
        R"(  "MarketPages": 5,)",
        R"(  "MarketSub": "\u00E9\u003C\u003E\u0026\u0027\u002B\u0060",)",
        R"(  "MarketSort": 4,)",
        R"(  "MarketScope": 2,)",
        R"(  "MarketDates": 3,)",
        R"(  "MarketSearch": true,)",
        R"(  "BetDexSport": "Football",)",
        R"(  "BetDexLeague": "Premier \u0022League\u0022 \\ 1\n2\t",)",
        R"(  "BetDexDates": 1,)",
        R"(  "BetDexSearch": true,)",
        R"(  "BetfairJurisdiction": 2,)",
        R"(  "BetfairSport": "\uD83D\uDE00",)",
        R"(  "BetfairInPlay": 1,)",
        R"(  "BetfairTurnInPlay": 2,)",
        R"(  "BetfairPeriod": 6,)",
        R"(  "BetfairVolume": 10000,)",
        R"(  "BetfairSearch": true,)",
        R"(  "LastStock": "Betfair",)",
        R"(  "GridDepth": 20,)",
        R"(  "TradeDepth": -1,)",
        R"(  "OrdersHeight": 216.5,)",
        R"(  "Stakes": {)",
        R"(    "Betfair": {)",
        R"(      "DefaultStake": 2.50,)",
        R"(      "StakePresets": [)",
        R"(        0.10,)",
        R"(        1,)",
        R"(        2.5,)",
        R"(        100.000)",
        R"(      ])",
        R"(    },)",
        R"(    "Polymarket": {)",
        R"(      "DefaultStake": 5,)",
        R"(      "StakePresets": [])",
        R"(    })",
        R"(  },)",
        R"(  "LadderWidth": 512.75,)",
        R"(  "LadderHeight": 0.1,)",
        R"(  "WeightDepth": 0,)",
        R"(  "ShowTraded": false,)",
        R"(  "OneClick": true,)",
        R"(  "StakeAsLiability": false,)",
        R"(  "ShowStakePresets": false,)",
        R"(  "PinSpread": false,)",
        R"(  "ShowOrderPanel": false,)",
        R"(  "StayTopMain": true,)",
        R"(  "StayTopTrade": true,)",
        R"(  "WriteLog": true,)",
        R"(  "HideWallet": true,)",
        R"(  "HideBalance": true,)",
        R"(  "InstallId": "0a1b2c3d",)",
        R"(  "Telemetry": false,)",
        R"(  "TelemetryMine": true,)",
        R"(  "ReportedCrashes": {)",
        R"(    "Main\u003CT\u003E@Run": "2024-05-01",)",
        R"(    "Alpha": "2024-06-30")",
        R"(  },)",
        R"(  "Sounds": {)",
        R"(    "Enabled": false,)",
        R"(    "Events": {)",
        R"(      "OrderMatched": {)",
        R"(        "Enabled": false,)",
        R"(        "Volume": 15)",
        R"(      },)",
        R"(      "FundsIn": {)",
        R"(        "Enabled": true,)",
        R"(        "Volume": 100)",
        R"(      })",
        R"(    })",
        R"(  },)",
        R"(  "Favourites": {)",
        R"(    "Polymarket": [)",
        R"(      "0xabc",)",
        R"(      "will-it-rain")",
        R"(    ],)",
        R"(    "Betfair": [])",
        R"(  },)",
        R"(  "AcceptedTerms": "2024-05",)",
        R"(  "AcceptedTermsAt": "2024-05-01T13:45:30.123Z")",
        R"(})",
    });
}

// A default changed in AppSettings alone fails here, as does a renamed key, a moved member or a
// new one; the expected file has to change along with them.
TEST(AppSettingsJson, DefaultRecordWritesTheDefaultFile)
{
    EXPECT_EQ(AppSettingsJson::write(AppSettings()), defaultSettingsFile());
}

TEST(AppSettingsJson, StakesForPolymarketAddsItsStakeObject)
{
    AppSettings s;
    // Called for its side effect: it stores an entry with the defaults of this kind, so the
    // written object is no longer empty.
    s.stakesFor(StockType::Polymarket);
    // Only the empty object is swapped out of the default file. The first new line carries no
    // indent because the two spaces before the replaced text stay where they are.
    const QByteArray expected = QByteArray(defaultSettingsFile())
                                    .replace("\"Stakes\": {},", crlfLines({
                                                                    R"("Stakes": {)",
                                                                    R"(    "Polymarket": {)",
                                                                    R"(      "DefaultStake": 5,)",
                                                                    R"(      "StakePresets": [)",
                                                                    R"(        5,)",
                                                                    R"(        10,)",
                                                                    R"(        25,)",
                                                                    R"(        50,)",
                                                                    R"(        100)",
                                                                    R"(      ])",
                                                                    R"(    })",
                                                                    R"(  },)",
                                                                }));
    EXPECT_EQ(AppSettingsJson::write(s), expected);
}

TEST(AppSettingsJson, TextAndDecimalsComeOutAsWritten)
{
    AppSettings s;
    // Besides the non-ASCII letter, the writer escapes these ASCII characters too, with upper-case
    // hex digits.
    s.marketCategory = QString::fromUtf8("\xC3\xA9<>&'+`"); // é<>&'+`
    // The entry is first stored with a default stake of 2, then overwritten. The trailing zero of
    // 2.50 has to reach the file.
    s.stakesFor(StockType::Betfair).defaultStake = dec("2.50");
    const QByteArray file = AppSettingsJson::write(s);
    // The comma and the CRLF belong to the search, so a value with more text after it or a bare
    // line feed does not match.
    EXPECT_TRUE(file.contains(R"(  "MarketCategory": "\u00E9\u003C\u003E\u0026\u0027\u002B\u0060",)"
                              "\r\n"))
        << file.toStdString();
    EXPECT_TRUE(file.contains(R"(      "DefaultStake": 2.50,)"
                              "\r\n"))
        << file.toStdString();
}

TEST(AppSettingsJson, EveryMemberRoundTripsByteExactly)
{
    const QByteArray file = everyMemberSetFile();
    const std::optional<AppSettings> read = AppSettingsJson::readSettings(file);
    // Stops the test here on an empty result, since the lines below dereference it.
    ASSERT_TRUE(read);
    // Equal bytes show that nothing was lost or reordered, but a reader and a writer sharing the
    // same wrong mapping would still agree. That is why members are also compared one by one.
    EXPECT_EQ(AppSettingsJson::write(*read), file);

    // The values themselves, not only their text.
    EXPECT_EQ(read->theme, AppTheme::Light);
    EXPECT_EQ(read->language, AppLanguage::PortugueseBrazil);
    EXPECT_EQ(read->marketSub, QString::fromUtf8("\xC3\xA9<>&'+`"));
    EXPECT_EQ(read->betDexLeague, QStringLiteral("Premier \"League\" \\ 1\n2\t"));
    // Four UTF-8 bytes for U+1F600, which the file holds as a surrogate pair: 0x1F600 - 0x10000 =
    // 0xF600, giving D83D for the high part and DE00 for the low. The reader has to join both
    // escapes into one character.
    EXPECT_EQ(read->betfairSport, QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(read->lastStock, StockType::Betfair);
    EXPECT_EQ(read->tradeDepth, -1);
    EXPECT_EQ(read->ordersHeight, 216.5);
    ASSERT_NE(read->stakes.find(StockType::Betfair), nullptr);
    // Compared as text, so that the trailing zero counts.
    EXPECT_EQ(read->stakes.find(StockType::Betfair)->defaultStake.toString(), u"2.50");
    // Keys come back in file order, which the writer needs to give the same bytes again.
    EXPECT_EQ(read->stakes.keys(),
              (std::vector<StockType>{StockType::Betfair, StockType::Polymarket}));
    // An empty array stays empty. Only a missing or null StakePresets falls back to the five
    // standard amounts.
    EXPECT_TRUE(read->stakes.find(StockType::Polymarket)->stakePresets.isEmpty());
    // Escapes are resolved in map keys as well as in values, and Main stays ahead of Alpha
    // although sorting would swap them.
    EXPECT_EQ(read->reportedCrashes.keys(), (std::vector<QString>{u"Main<T>@Run"_s, u"Alpha"_s}));
    EXPECT_FALSE(read->sounds.enabled);
    EXPECT_EQ(read->sounds.events.keys(),
              (std::vector<AppSound>{AppSound::OrderMatched, AppSound::FundsIn}));
    EXPECT_EQ(*read->sounds.events.find(AppSound::OrderMatched), (SoundOption{false, 15}));
    EXPECT_EQ(*read->favourites.find(u"Polymarket"_s),
              (QStringList{u"0xabc"_s, u"will-it-rain"_s}));
    EXPECT_EQ(read->acceptedTermsAt,
              QDateTime(QDate(2024, 5, 1), QTime(13, 45, 30, 123), QTimeZone::utc()));
}

// What a file may hold that is read without complaint; every member the file leaves out
// keeps its default.
struct ReadCase {
    // Also becomes the last part of the test's name, so it has to be unique in the table and made
    // of letters, digits or underscores.
    const char* name;
    QByteArray json;
    std::function<void(AppSettings&)> expected; // applied to a record with every default
};

// A case whose function changes nothing expects a record equal to the defaults. That includes the
// two duplicate-key cases: Dark is the default theme, so the later Dark has to undo the earlier
// Light.
const ReadCase kReadCases[] = {
    {"OnlyThemeLight", R"({"Theme": "Light"})", [](AppSettings& s) { s.theme = AppTheme::Light; }},
    {"EmptyObject", "{}", [](AppSettings&) {}},
    {"ThemeNameInLowerCase", R"({"Theme": "light"})",
     [](AppSettings& s) { s.theme = AppTheme::Light; }},
    {"LastDuplicateWinsDarkInLowerCase", R"({"Theme": "Light", "Theme": "dark"})",
     [](AppSettings&) {}},
    {"ThemeAsNumber", R"({"Theme": 0, "Language": 3})",
     [](AppSettings& s) {
         // Enum members are read from their number as well as from their name: 0 is Light, 3 is
         // Spanish.
         s.theme = AppTheme::Light;
         s.language = AppLanguage::Spanish;
     }},
    {"ThemeOneIsDark", R"({"Theme": "Light", "Theme": 1})", [](AppSettings&) {}},
    {"LowerCaseKeyIsIgnored", R"({"theme": "Light", "gridDepth": 9})", [](AppSettings&) {}},
    {"UnknownKeysAreSkipped", R"({"Extra": {"deep": [1, "x", null]}, "GridDepth": 9})",
     [](AppSettings& s) { s.gridDepth = 9; }},
    {"ByteOrderMark", "\xEF\xBB\xBF{\"GridDepth\": 7}", [](AppSettings& s) { s.gridDepth = 7; }},
    {"AnyJsonEscape", R"({"MarketCategory": "\u0041\/\u00e9"})",
     [](AppSettings& s) { s.marketCategory = QString::fromUtf8("A/\xC3\xA9"); }},
    {"StakeWithoutDefaultStakeTakesTwo", R"({"Stakes": {"Polymarket": {"StakePresets": [1]}}})",
     [](AppSettings& s) {
         // A missing DefaultStake gives the plain record's 2, not the 5 that stakesFor stores for
         // a new Polymarket entry.
         s.stakes.insert(StockType::Polymarket, StockStakeSettings{dec("2"), {dec("1")}});
     }},
    {"StakeWithoutPresetsTakesTheStandardOnes", R"({"Stakes": {"betfair": {"DefaultStake": 3}}})",
     [](AppSettings& s) {
         // The presets are left alone here and so stay 5, 10, 25, 50, 100. The kind is found from
         // "betfair" in lower case, while member names such as "theme" have to match exactly.
         StockStakeSettings stake;
         stake.defaultStake = dec("3");
         s.stakes.insert(StockType::Betfair, stake);
     }},
    {"StakeKeyAsNumber", R"({"Stakes": {"3": {}}})",
     [](AppSettings& s) { s.stakes.insert(StockType::Polymarket, StockStakeSettings()); }},
    {"OnlyFundsInDisabled", R"({"Sounds": {"Events": {"FundsIn": {"Enabled": false}}}})",
     [](AppSettings& s) {
         // The missing Volume is filled with the option's default of 70.
         s.sounds.events.insert(AppSound::FundsIn, SoundOption{false, 70});
     }},
    {"OptionWithoutEnabled",
     R"({"Sounds": {"Enabled": false, "Events": {"Disconnected": {"Volume": 5}}}})",
     [](AppSettings& s) {
         // The outer switch does not reach the single event: its own missing Enabled still becomes
         // true.
         s.sounds.enabled = false;
         s.sounds.events.insert(AppSound::Disconnected, SoundOption{true, 5});
     }},
    {"ExchangeKindNone", R"({"LastStock": null, "MarketCategory": null})", [](AppSettings&) {}},
    {"AcceptedAtWithSevenDigits", R"({"AcceptedTermsAt": "2024-05-01T13:45:30.1234567Z"})",
     [](AppSettings& s) {
         // Times are held in milliseconds, so .1234567 is read as .123.
         s.acceptedTermsAt = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 30, 123), QTimeZone::utc());
     }},
    {"AcceptedAtWithOffset", R"({"AcceptedTermsAt": "2024-05-01T15:00:00+02:00"})",
     [](AppSettings& s) {
         // The offset is taken off to give UTC: 15:00 at +02:00 is 13:00.
         s.acceptedTermsAt = QDateTime(QDate(2024, 5, 1), QTime(13, 0), QTimeZone::utc());
     }},
    {"DoublesInAnyNumberForm", R"({"OrdersHeight": 2.16e2, "LadderWidth": 1E1, "LadderHeight": 7})",
     [](AppSettings& s) {
         // OrdersHeight is not set here because 2.16e2 is 216, its default. 1E1 gives 10, and an
         // integer is accepted for a double.
         s.ladderWidth = 10;
         s.ladderHeight = 7;
     }},
    {"IntegerEdges", R"({"MarketPages": 2147483647, "MarketSort": -2147483648})",
     [](AppSettings& s) {
         // The largest and smallest 32-bit values have to be read without overflow.
         s.marketPages = 2147483647;
         // Written as a subtraction because 2147483648 does not fit an int, so negating that
         // literal would start from a wider type.
         s.marketSort = -2147483647 - 1;
     }},
    {"FavouritesReplacedWhole", R"({"Favourites": {"Betfair": ["1.2"], "BetDex": []}})",
     [](AppSettings& s) {
         // An empty list still keeps its key, so BetDex is stored with no favourites instead of
         // being dropped.
         s.favourites.insert(u"Betfair"_s, {u"1.2"_s});
         s.favourites.insert(u"BetDex"_s, {});
     }},
    // Members that are never none keep their defaults when the file holds null.
    {"NeverNoneMembersNull",
     R"({"Stakes": null, "ReportedCrashes": null, "Sounds": null, "Favourites": null})",
     [](AppSettings&) {}},
    {"SoundEventsNull", R"({"Sounds": {"Enabled": false, "Events": null}})",
     [](AppSettings& s) { s.sounds.enabled = false; }},
    {"StakePresetsNull",
     R"({"Stakes": {"Polymarket": {"DefaultStake": 1.5, "StakePresets": null}}})",
     [](AppSettings& s) {
         // Null presets count as left out, so the standard ones stay beside the stake of 1.5.
         StockStakeSettings stake;
         stake.defaultStake = dec("1.5");
         s.stakes.insert(StockType::Polymarket, stake);
     }},
    {"EntryValuesNull",
     R"({"Stakes": {"BetDex": null}, "Sounds": {"Events": {"OrderFailed": null}}})",
     [](AppSettings& s) {
         // A null entry still adds its key, filled with the defaults of its record: stake 2 for
         // BetDex, enabled at volume 70 for OrderFailed.
         s.stakes.insert(StockType::BetDex, StockStakeSettings());
         s.sounds.events.insert(AppSound::OrderFailed, SoundOption());
     }},
};

class AppSettingsJsonRead : public ::testing::TestWithParam<ReadCase> {};

// Each case starts from a default record, applies its function and compares the result with what
// was read. Both are compared in written form, so a mismatch prints the two files; this relies on
// the writer, whose bytes the tests above fix by hand.
TEST_P(AppSettingsJsonRead, GivesTheExpectedRecord)
{
    const ReadCase& c = GetParam();
    AppSettings expected;
    c.expected(expected);
    // Declared outside the macro below, whose statement runs in a block of its own.
    std::optional<AppSettings> read;
    ASSERT_NO_THROW(read = AppSettingsJson::readSettings(c.json));
    ASSERT_TRUE(read);
    EXPECT_EQ(AppSettingsJson::write(*read), AppSettingsJson::write(expected));
}

INSTANTIATE_TEST_SUITE_P(Files, AppSettingsJsonRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A null document gives no record, unlike `{}`, which gives one with every default. White space
// around the null changes nothing.
TEST(AppSettingsJson, NullDocumentGivesNothing)
{
    EXPECT_EQ(AppSettingsJson::readSettings("null"), std::nullopt);
    EXPECT_EQ(AppSettingsJson::readSettings(" \r\n null \r\n"), std::nullopt);
}

TEST(AppSettingsJson, FailureNamesThePath)
{
    // A number in quotes is not converted, so reading has to throw. Getting past the call fails
    // the test, and so does an exception of another type, which this handler lets through.
    try {
        (void)AppSettingsJson::readSettings(R"({"Stakes": {"Betfair": {"DefaultStake": "2"}}})");
        FAIL() << "read a number from a string";
    } catch (const JsonException& e) {
        // The path runs from the record's name through each member and map key to the value at
        // fault, so the message alone shows where to look in the file.
        EXPECT_EQ(e.message(),
                  u"Settings JSON: AppSettings.Stakes.Betfair.DefaultStake: expected number");
    }
}

TEST(AppSettingsJson, WindowRecordFileForm)
{
    // An absent value is written as null and its key stays, in contrast to a file that leaves the
    // member out.
    const QByteArray file = crlfLines({
        R"({)",
        R"(  "Width": 300,)",
        R"(  "Height": null,)",
        R"(  "X": null,)",
        R"(  "Y": -8,)",
        R"(  "ScreenIndex": 2)",
        R"(})",
    });
    // Fields in file order: width, no height, no X, Y of -8, screen 2. A negative position is kept
    // as it is.
    const WindowSettings record{300, std::nullopt, std::nullopt, -8, 2};
    EXPECT_EQ(AppSettingsJson::write(record), file);
    EXPECT_EQ(AppSettingsJson::readWindow(file), record);
}

} // namespace
