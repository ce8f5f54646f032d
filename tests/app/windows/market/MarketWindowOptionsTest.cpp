// A market window's order options and stakes: read from the settings, written through to
// them, followed when they are saved elsewhere, and kept in memory without settings.
#include <gtest/gtest.h>

#include <functional>

#include <QSignalSpy>

#include "app/diagnostics/MemorySettings.h"
#include "app/settings/AppSettings.h"
#include "app/windows/market/MarketWindowOptions.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::dec;

// Gives each test settings held in memory and hooks that report into the fixture. The hooks
// capture `this` and read `kind` and `tradesVolume` when called, so a test can change either after
// a store is made; a store must not outlive the fixture.
class MarketWindowOptionsTest : public ::testing::Test {
protected:
    MarketWindowOptions::Hooks hooks()
    {
        return {.currentKind = [this] { return kind; },
                .tradesVolume = [this] { return tradesVolume; },
                .pinToggled = [this] { events.append(u"pin"_s); },
                .settingsSaved = [this] { events.append(u"saved"_s); }};
    }

    test::MemorySettings settings;
    std::optional<StockType> kind = StockType::Betfair;
    bool tradesVolume = true;
    // What the hooks, and in one test a signal, told, in order of arrival. Sharing one list is
    // what lets a test check their order against each other.
    QStringList events;
};

/// One kept option: how the store reads and writes it, and its field in the settings.
struct KeptOption {
    // Names the row in a failure's trace, since all rows run through the same assertions.
    const char* name;
    bool (MarketWindowOptions::*get)() const;
    void (MarketWindowOptions::*set)(bool);
    // The signal expected once per real change, in the form QSignalSpy takes.
    void (MarketWindowOptions::*changed)();
    // Applied to `settings.record`, to set the starting value and to see what the setter wrote.
    bool AppSettings::*field;
};

// Both the test with settings and the one without loop over this table, so a row added here is
// checked for write-through and for living in memory.
const KeptOption kKept[] = {
    {"one click", &MarketWindowOptions::oneClick, &MarketWindowOptions::setOneClick,
     &MarketWindowOptions::oneClickChanged, &AppSettings::oneClick},
    {"stake as liability", &MarketWindowOptions::stakeIsLiability,
     &MarketWindowOptions::setStakeIsLiability, &MarketWindowOptions::stakeIsLiabilityChanged,
     &AppSettings::stakeAsLiability},
    {"stake buttons", &MarketWindowOptions::showPresets, &MarketWindowOptions::setShowPresets,
     &MarketWindowOptions::showPresetsChanged, &AppSettings::showStakePresets},
    {"spread pinned", &MarketWindowOptions::pinSpread, &MarketWindowOptions::setPinSpread,
     &MarketWindowOptions::pinSpreadChanged, &AppSettings::pinSpread},
    {"orders panel", &MarketWindowOptions::showOrderPanel, &MarketWindowOptions::setShowOrderPanel,
     &MarketWindowOptions::showOrderPanelChanged, &AppSettings::showOrderPanel},
};

TEST_F(MarketWindowOptionsTest, KeptOptionsStartFromTheSettingsAndAreWrittenThrough)
{
    for (const KeptOption& option : kKept) {
        SCOPED_TRACE(option.name);
        // Both starting values are tried, as a store that ignored the settings and began at a
        // fixed value would pass with one of them.
        for (const bool start : {false, true}) {
            // The record has to be set before the store is made, since the check below is of the
            // value the store starts from.
            settings.record.*option.field = start;
            MarketWindowOptions store(&settings, hooks());
            EXPECT_EQ((store.*option.get)(), start);
            QSignalSpy changed(&store, option.changed);
            // Counts only the saves of the two setter calls that follow.
            settings.saves = 0;

            (store.*option.set)(start); // the value held: nothing
            EXPECT_EQ(settings.saves, 0);
            EXPECT_EQ(changed.count(), 0);

            (store.*option.set)(!start);
            EXPECT_EQ((store.*option.get)(), !start);
            EXPECT_EQ(settings.record.*option.field, !start);
            EXPECT_EQ(settings.saves, 1);
            EXPECT_EQ(changed.count(), 1);
        }
    }
}

TEST_F(MarketWindowOptionsTest, TheWindowsOwnChoicesAreNotSaved)
{
    MarketWindowOptions store(&settings, hooks());
    EXPECT_FALSE(store.keepInPlay());
    EXPECT_FALSE(store.cancelUnmatched());
    QSignalSpy keep(&store, &MarketWindowOptions::keepInPlayChanged);
    QSignalSpy cancel(&store, &MarketWindowOptions::cancelUnmatchedChanged);
    store.setKeepInPlay(true);
    // Setting the value already held must not notify again: the spy below still counts one.
    store.setKeepInPlay(true);
    store.setCancelUnmatched(true);
    EXPECT_TRUE(store.keepInPlay());
    EXPECT_TRUE(store.cancelUnmatched());
    EXPECT_EQ(keep.count(), 1);
    EXPECT_EQ(cancel.count(), 1);
    // Neither choice reaches the settings, so there is no save, and no hook runs either.
    EXPECT_EQ(settings.saves, 0);
    EXPECT_TRUE(events.isEmpty());

    // A second window of the same settings keeps its own choices.
    MarketWindowOptions other(&settings, hooks());
    EXPECT_FALSE(other.keepInPlay());
    EXPECT_FALSE(other.cancelUnmatched());
}

TEST_F(MarketWindowOptionsTest, SwitchingThePinSavesThenTellsTheWindowThenNotifies)
{
    MarketWindowOptions store(&settings, hooks());
    store.setPinSpread(true); // already on
    // Connected after the call that changes nothing. Had that call saved or told the window, its
    // "saved" or "pin" would still show up as extra entries in the comparison below.
    QObject::connect(&store, &MarketWindowOptions::pinSpreadChanged, &store,
                     [this] { events.append(u"changed"_s); });
    store.setPinSpread(false);
    // The save is followed (the window redraws) before the window hears of the pin.
    EXPECT_EQ(events, (QStringList{u"saved"_s, u"pin"_s, u"changed"_s}));
}

TEST_F(MarketWindowOptionsTest, TheLastStakeIsTheExchangesDefaultStake)
{
    // A reference into the record, kept for the whole test: the loop below reads through it what
    // the store wrote.
    StockStakeSettings& stakes = settings.record.stakesFor(StockType::Betfair);
    stakes.defaultStake = dec("4");
    stakes.stakePresets = {dec("1"), dec("2.5")};
    MarketWindowOptions store(&settings, hooks());
    // The last stake stays zero until one is typed or taken from a save, even though the settings
    // already hold a default of 4.
    EXPECT_EQ(store.lastStake(), Decimal());
    EXPECT_EQ(store.defaultStake(), dec("4"));
    EXPECT_EQ(store.stakePresets(), (QList<Decimal>{dec("1"), dec("2.5")}));
    EXPECT_EQ(store.stakePresetTexts(), (QStringList{u"1"_s, u"2.5"_s}));

    QSignalSpy last(&store, &MarketWindowOptions::lastStakeChanged);
    // The steps run on one store, so `saves` is a running total. 0 and -1 leave the 4 in place;
    // 7.5 saves once; 7.50 is equal as a decimal and saves nothing; 3 makes the second save.
    const struct {
        const char* stake;
        int saves;
        const char* expected;
    } steps[] = {
        {"0", 0, "4"},                         // ignored
        {"-1", 0, "4"},                        // ignored
        {"7.5", 1, "7.5"}, {"7.50", 1, "7.5"}, // the same stake
        {"3", 2, "3"},
    };
    settings.saves = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.stake);
        store.setLastStake(dec(step.stake));
        EXPECT_EQ(settings.saves, step.saves);
        EXPECT_EQ(store.defaultStake(), dec(step.expected));
        EXPECT_EQ(stakes.defaultStake, dec(step.expected));
    }
    // One signal each for 7.5 and 3; the ignored and the repeated stakes are silent.
    EXPECT_EQ(last.count(), 2);

    // Without a session kind there are no stake settings: only a typed stake counts.
    kind.reset();
    // A new store, as the first one already holds a typed stake of 3, which would hide the zero
    // expected here.
    MarketWindowOptions sessionless(&settings, hooks());
    EXPECT_EQ(sessionless.stakes(), nullptr);
    EXPECT_EQ(sessionless.defaultStake(), Decimal());
    EXPECT_TRUE(sessionless.stakePresets().isEmpty());
    settings.saves = 0;
    sessionless.setLastStake(dec("6"));
    // With no exchange to keep it for, the typed stake itself serves as the default, and nothing
    // is saved.
    EXPECT_EQ(sessionless.defaultStake(), dec("6"));
    EXPECT_EQ(settings.saves, 0);
}

TEST_F(MarketWindowOptionsTest, ASaveElsewhereIsFollowedUntilClosed)
{
    MarketWindowOptions store(&settings, hooks());
    QStringList heard;
    // The name is copied into each lambda because the slots run long after the loop's variable is
    // gone.
    for (const auto& [name, signal] :
         {std::pair{u"last"_s, &MarketWindowOptions::lastStakeChanged},
          std::pair{u"traded"_s, &MarketWindowOptions::showTradedChanged},
          std::pair{u"presets"_s, &MarketWindowOptions::stakePresetsChanged}})
        QObject::connect(&store, signal, &store, [&heard, name = name] { heard.append(name); });
    // Connected after the loop's slot for the same signal, so it runs second. It reads the stake
    // while the signal is being sent, and so proves that the new value is in place before anyone
    // is told: "last" is followed by "9".
    QObject::connect(&store, &MarketWindowOptions::lastStakeChanged, &store,
                     [&] { heard.append(store.lastStake().toString()); });

    // Another window typed a stake: this one takes it, then the window redraws.
    settings.record.stakesFor(StockType::Betfair).defaultStake = dec("9");
    settings.save();
    EXPECT_EQ(heard, (QStringList{u"last"_s, u"9"_s, u"traded"_s, u"presets"_s}));
    // One save elsewhere runs the hook once, however many signals it sends.
    EXPECT_EQ(events, QStringList{u"saved"_s});
    EXPECT_EQ(store.lastStake(), dec("9"));

    // The settings page switched the traded column off.
    settings.record.showTraded = false;
    settings.save();
    EXPECT_FALSE(store.showTraded());

    heard.clear();
    events.clear();
    // Closing stops the following but leaves the store readable: it keeps the 9 it had taken and
    // never sees the 11.
    store.close();
    settings.record.stakesFor(StockType::Betfair).defaultStake = dec("11");
    settings.save();
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(store.lastStake(), dec("9"));
}

TEST_F(MarketWindowOptionsTest, TheTradedColumnNeedsTheSettingAndTheVenue)
{
    MarketWindowOptions store(&settings, hooks());
    const struct {
        bool setting;
        bool venue;
        bool shown;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        // The record is changed without a save and the store is not made again, so the answer has
        // to be worked out from the setting and the venue hook at each call.
        settings.record.showTraded = c.setting;
        tradesVolume = c.venue;
        EXPECT_EQ(store.showTraded(), c.shown) << c.setting << c.venue;
    }
    QSignalSpy traded(&store, &MarketWindowOptions::showTradedChanged);
    // The hook cannot announce a change of venue by itself, so the window must call this for views
    // to read the column's state again.
    store.venueChanged();
    EXPECT_EQ(traded.count(), 1);
}

TEST_F(MarketWindowOptionsTest, WithoutSettingsTheOptionsLiveInMemory)
{
    // No settings and no hooks. The loop below also switches the pin, which normally saves and
    // calls a hook, so the store must manage without both.
    MarketWindowOptions store(nullptr, {});
    // One click is the only kept option that starts off without settings; the other four start on.
    EXPECT_FALSE(store.oneClick());
    EXPECT_TRUE(store.stakeIsLiability());
    EXPECT_TRUE(store.showPresets());
    EXPECT_TRUE(store.pinSpread());
    EXPECT_TRUE(store.showOrderPanel());
    // Without a venue hook to ask, the column is shown.
    EXPECT_TRUE(store.showTraded());
    EXPECT_EQ(store.stakes(), nullptr);
    EXPECT_EQ(store.defaultStake(), Decimal());
    EXPECT_TRUE(store.stakePresets().isEmpty());

    for (const KeptOption& option : kKept) {
        SCOPED_TRACE(option.name);
        QSignalSpy changed(&store, option.changed);
        // Read before the switch, as the options do not share one starting value.
        const bool was = (store.*option.get)();
        (store.*option.set)(!was);
        EXPECT_EQ((store.*option.get)(), !was);
        EXPECT_EQ(changed.count(), 1);
    }
    // As without a session kind, the typed stake becomes the default.
    store.setLastStake(dec("2"));
    EXPECT_EQ(store.defaultStake(), dec("2"));
}

} // namespace
} // namespace vexlane
