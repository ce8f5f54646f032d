// The settings record: its defaults and the two look-ups that store what they hand out.
#include <gtest/gtest.h>

#include "app/settings/AppSettings.h"
#include "app/settings/WindowSettings.h"
#include "common/TestSupport.h"

using namespace vexlane;
using vexlane::test::dec;

namespace {

// Fixes the defaults of the settings records and the behaviour of stakesFor and optionFor, which
// add a missing entry to their map and return a reference to the stored one. The tests compare
// addresses as well as values, because callers change settings through that reference and a copy
// would lose the change. This list of amounts is the expected preset list wherever an untouched
// stake record is checked. Every test builds its own records, so they can run in any order.
QList<Decimal> standardPresets()
{
    return {dec("5"), dec("10"), dec("25"), dec("50"), dec("100")};
}

TEST(AppSettings, NewRecordHoldsEveryDefault)
{
    const AppSettings s;
    // Each condition is worked out here and only reported in the loop, so one run names every
    // default that is wrong. A new member needs a row of its own, as nothing else here notices
    // that it is missing.
    const std::pair<const char*, bool> checks[] = {
        {"Theme Dark", s.theme == AppTheme::Dark},
        {"Language English", s.language == AppLanguage::English},
        {"MarketCategory none", !s.marketCategory},
        {"MarketPages 3", s.marketPages == 3},
        {"MarketSub none", !s.marketSub},
        {"MarketSort 0", s.marketSort == 0},
        {"MarketScope 1", s.marketScope == 1},
        {"MarketDates 0", s.marketDates == 0},
        {"MarketSearch false", !s.marketSearch},
        {"BetDexSport none", !s.betDexSport},
        {"BetDexLeague none", !s.betDexLeague},
        {"BetDexDates 0", s.betDexDates == 0},
        {"BetDexSearch false", !s.betDexSearch},
        {"BetfairJurisdiction 0", s.betfairJurisdiction == 0},
        {"BetfairSport none", !s.betfairSport},
        {"BetfairInPlay 0", s.betfairInPlay == 0},
        {"BetfairTurnInPlay 0", s.betfairTurnInPlay == 0},
        {"BetfairPeriod 0", s.betfairPeriod == 0},
        {"BetfairVolume 0", s.betfairVolume == 0},
        {"BetfairSearch false", !s.betfairSearch},
        {"LastStock none", !s.lastStock},
        {"GridDepth 5", s.gridDepth == 5},
        {"TradeDepth 500", s.tradeDepth == 500},
        {"OrdersHeight 216", s.ordersHeight == 216.0},
        {"Stakes empty", s.stakes.isEmpty()},
        {"LadderWidth 460", s.ladderWidth == 460.0},
        {"LadderHeight 640", s.ladderHeight == 640.0},
        {"WeightDepth 3", s.weightDepth == 3},
        {"ShowTraded true", s.showTraded},
        {"OneClick false", !s.oneClick},
        {"StakeAsLiability true", s.stakeAsLiability},
        {"ShowStakePresets true", s.showStakePresets},
        {"PinSpread true", s.pinSpread},
        {"ShowOrderPanel true", s.showOrderPanel},
        {"StayTopMain false", !s.stayTopMain},
        {"StayTopTrade false", !s.stayTopTrade},
        {"WriteLog false", !s.writeLog},
        {"HideWallet false", !s.hideWallet},
        {"HideBalance false", !s.hideBalance},
        {"InstallId none", !s.installId},
        {"Telemetry true", s.telemetry},
        {"TelemetryMine false", !s.telemetryMine},
        {"ReportedCrashes empty", s.reportedCrashes.isEmpty()},
        {"Sounds on", s.sounds.enabled},
        {"Sounds without events", s.sounds.events.isEmpty()},
        {"Favourites empty", s.favourites.isEmpty()},
        {"AcceptedTerms none", !s.acceptedTerms},
        {"AcceptedTermsAt none", !s.acceptedTermsAt},
    };
    for (const auto& [what, holds] : checks)
        EXPECT_TRUE(holds) << what;
}

TEST(AppSettings, StakeAndWindowRecordsStartWithTheirDefaults)
{
    const StockStakeSettings stake;
    // 2 is the default of the plain record. The higher stake for Polymarket comes from defaultsFor
    // and stakesFor.
    EXPECT_EQ(stake.defaultStake, dec("2"));
    EXPECT_EQ(stake.stakePresets, standardPresets());

    const WindowSettings window;
    // Size and position start as none, while the screen index starts at 0.
    EXPECT_EQ(window, (WindowSettings{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0}));

    const SoundOption option;
    EXPECT_TRUE(option.enabled);
    EXPECT_EQ(option.volume, 70);
}

TEST(AppSettings, StakesForStoresTheKindsDefaultsOnce)
{
    // Polymarket alone starts at 5; the other kinds listed take 2.
    const std::pair<StockType, const char*> kinds[] = {
        {StockType::Polymarket, "5"}, {StockType::Betfair, "2"}, {StockType::BetDex, "2"},
        {StockType::BetSx, "2"},      {StockType::Kraken, "2"},
    };
    AppSettings s;
    for (const auto& [kind, stake] : kinds) {
        SCOPED_TRACE(enumNames(kind).toString(kind).toStdString());
        StockStakeSettings& first = s.stakesFor(kind);
        EXPECT_EQ(first.defaultStake, dec(stake));
        EXPECT_EQ(first.stakePresets, standardPresets());
        ASSERT_NE(s.stakes.find(kind), nullptr);
        // The same address, not just an equal value: the map holds the very object that was handed
        // out.
        EXPECT_EQ(s.stakes.find(kind), &first);
        // A second call finds the entry and neither replaces nor moves it. The reference is
        // compared before the next kind is inserted, so this says nothing about its validity after
        // a later insertion.
        EXPECT_EQ(&s.stakesFor(kind), &first);
    }
    // Entries keep the order in which they were first asked for, and the repeated calls added no
    // second key.
    EXPECT_EQ(s.stakes.keys(),
              (std::vector<StockType>{StockType::Polymarket, StockType::Betfair, StockType::BetDex,
                                      StockType::BetSx, StockType::Kraken}));
}

TEST(AppSettings, StakesForHandsOutTheStoredEntry)
{
    AppSettings s;
    // Both values differ from Polymarket's defaults of 5 and five presets, so a call that
    // overwrote the entry would show.
    s.stakes.insert(StockType::Polymarket, StockStakeSettings{dec("7.50"), {dec("1")}});
    StockStakeSettings& stored = s.stakesFor(StockType::Polymarket);
    EXPECT_EQ(stored.defaultStake.toString(), u"7.50");
    EXPECT_EQ(stored.stakePresets, QList<Decimal>{dec("1")});

    stored.defaultStake = dec("3");
    stored.stakePresets.append(dec("4"));
    // Looked up again through the map, to see that both changes made through the reference arrived
    // there.
    EXPECT_EQ(s.stakes.find(StockType::Polymarket)->defaultStake, dec("3"));
    EXPECT_EQ(s.stakes.find(StockType::Polymarket)->stakePresets,
              (QList<Decimal>{dec("1"), dec("4")}));
}

TEST(AppSettings, DefaultsForMakesAFreshRecordEachTime)
{
    StockStakeSettings a = StockStakeSettings::defaultsFor(StockType::Polymarket);
    // Emptying one record's presets must not reach the next one, which still has to hold all five.
    a.stakePresets.clear();
    const StockStakeSettings b = StockStakeSettings::defaultsFor(StockType::Polymarket);
    EXPECT_EQ(b.defaultStake, dec("5"));
    EXPECT_EQ(b.stakePresets, standardPresets());
}

TEST(AppSettings, OptionForAddsADefaultOptionAndKeepsIt)
{
    SoundSettings sounds;
    SoundOption& matched = sounds.optionFor(AppSound::OrderMatched);
    EXPECT_TRUE(matched.enabled);
    EXPECT_EQ(matched.volume, 70);
    // Looking up the option stored exactly one entry, under the event asked for.
    ASSERT_EQ(sounds.events.size(), 1);
    EXPECT_EQ(sounds.events.find(AppSound::OrderMatched), &matched);

    matched.volume = 15;
    // The second call has to leave the changed volume at 15; storing a fresh option would put it
    // back to 70.
    EXPECT_EQ(&sounds.optionFor(AppSound::OrderMatched), &matched);
    EXPECT_EQ(sounds.events.find(AppSound::OrderMatched)->volume, 15);
    EXPECT_EQ(sounds.events.size(), 1);
}

} // namespace
