// The market window model over a FakeStock: the attach and its failures, the live hand-off
// of prices, orders and games, the tick ladder, the mirrored options and close.
#include <gtest/gtest.h>

#include <functional>

#include <QSignalSpy>

#include "MarketWindowFixture.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using test::await;
using test::dec;
using test::ProbeWindow;
using test::ticks;

// Unlike the order tests, nothing is built in advance: each test makes its own window, attaches it
// when it needs the live streams, and closes it at the end.
class MarketWindowViewModelTest : public ::testing::Test, public test::MarketWindowFixture {
protected:
    /// Attaches and returns the journal of view hooks it caused.
    void attach(ProbeWindow& window) { await(window.onAttachedAsync()); }

    // Gives each named runner one level, 10 at 2.5. With no runners the update carries only the
    // market id, which suits a test that wants to report a state and no prices.
    StockPriceUpdate levels(const QString& marketId, const QStringList& runners)
    {
        StockPriceUpdate update;
        update.marketId = marketId;
        for (const QString& runner : runners)
            update.levels.append({runner, 0, dec("2.5"), dec("10")});
        return update;
    }

    // Keeps only the redraws and drops the other hooks in the journal, such as those for the
    // ladder and the last trade.
    QStringList rebuilds(const ProbeWindow& window) const
    {
        return window.journal.filter(u"rebuild "_s);
    }
};

// Breaks the attach at one step at a time. No failure here stops the later steps, and each is told
// according to its weight: a lost subscription or ladder by a toast, a lost game or traded volume
// only in the log.
TEST_F(MarketWindowViewModelTest, AttachStepsAndFailures)
{
    struct Case {
        const char* name;
        std::function<void(fakes::FakeStock&, ProbeWindow&)> arrange;
        QStringList toasts;
        QStringList logged;  // parts of log lines that must be there
        QStringList journal; // the view hooks called
        // Nearly all rows expect a connected window and one ladder read, so those two have
        // defaults and are written out only where they differ.
        bool connected = true;
        int ladderReads = 1;
    };
    const auto ladder = ticks(u"m1"_s, 5);
    const QString noLadder =
        u"No price ladder | The venue did not say which prices this market trades on."_s;
    const Case cases[] = {
        {"everything answers",
         [&](fakes::FakeStock& s, ProbeWindow&) { s.ladders.insert(u"m1"_s, ladder); },
         {},
         {},
         {u"ladder 5"_s}},
        {"subscription throws: told, not connected, the rest still loads",
         [&](fakes::FakeStock& s, ProbeWindow&) {
             // The fake notes the market before it throws, so the check on subscribed markets
             // holds for this row too. Only the connected flag shows the failure.
             s.failWith(FakeCall::SubscribeMarkets, u"stream down"_s);
             s.ladders.insert(u"m1"_s, ladder);
         },
         {u"Subscription failed | stream down"_s},
         {u"ERROR Failed to subscribe market m1"_s},
         {u"ladder 5"_s},
         false},
        {"game follow throws: a warning in the log only",
         [&](fakes::FakeStock& s, ProbeWindow& w) {
             // A game is followed when the market names one and the venue offers live scores, so
             // the row sets up both. Arranging runs before the attach, in time for it to see them.
             w.market()->gameId = u"g1"_s;
             s.capabilities = {StockCapability::LiveScores};
             s.failWith(FakeCall::SubscribeGames, u"no scores"_s);
             s.ladders.insert(u"m1"_s, ladder);
         },
         {},
         {u"WARN Failed to follow game g1"_s},
         {u"ladder 5"_s}},
        {"no ladder at the venue: a warning",
         [](fakes::FakeStock&, ProbeWindow&) {},
         {noLadder},
         {},
         {u"ladder none"_s}},
        {"an empty ladder: the same warning",
         [](fakes::FakeStock& s, ProbeWindow&) {
             s.ladders.insert(u"m1"_s, std::make_shared<StockLadder>());
         },
         {noLadder},
         {},
         {u"ladder 0"_s}},
        {"the ladder read throws: an error, no ladder",
         [](fakes::FakeStock& s, ProbeWindow&) { s.failWith(FakeCall::Ladder, u"timeout"_s); },
         {u"No price ladder | timeout"_s},
         {u"ERROR Failed to read ladder for m1"_s},
         {}},
        {"a preloaded ladder with prices is used as it is",
         [&](fakes::FakeStock&, ProbeWindow& w) { w.setPreloadedLadder(ladder); },
         {},
         {},
         {u"ladder 5"_s},
         true,
         0},
        {"a preloaded empty ladder counts as none",
         [&](fakes::FakeStock& s, ProbeWindow& w) {
             // The empty ladder is passed over and the venue is asked after all, so the default of
             // one read applies, against none for the usable preloaded ladder above.
             w.setPreloadedLadder(std::make_shared<StockLadder>());
             s.ladders.insert(u"m1"_s, ladder);
         },
         {},
         {},
         {u"ladder 5"_s}},
        {"the traded read throws: a warning in the log only",
         [&](fakes::FakeStock& s, ProbeWindow&) {
             s.capabilities = {StockCapability::TradedVolume};
             s.ladders.insert(u"m1"_s, ladder);
             s.failWith(FakeCall::Traded, u"busy"_s);
         },
         {},
         {u"WARN Failed to read traded volume for m1"_s},
         {u"ladder 5"_s}},
        {"traded volume is read where offered",
         [&](fakes::FakeStock& s, ProbeWindow&) {
             s.capabilities = {StockCapability::TradedVolume};
             s.ladders.insert(u"m1"_s, ladder);
             s.traded.insert(u"m1"_s, {{u"r0"_s, dec("2"), dec("5")}});
         },
         {},
         {},
         {u"ladder 5"_s, u"traded 1"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stock for each row, since failures, capabilities and call counts would otherwise
        // carry over. Windows take theirs from current, so both have to be set before the window
        // is made.
        stock = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
        current = stock;
        toasts.toasts.clear();
        log.sink().clear();
        auto window = make();
        c.arrange(*stock, *window);
        attach(*window);
        EXPECT_EQ(toasts.toasts, c.toasts);
        for (const QString& part : c.logged)
            EXPECT_TRUE(lines().join(u'\n').contains(part)) << part.toStdString();
        // Compared as a whole list, so the order counts as well: the ladder is shown before the
        // traded volume.
        EXPECT_EQ(window->journal, c.journal);
        EXPECT_EQ(window->isConnected(), c.connected);
        EXPECT_EQ(stock->calls(FakeCall::Ladder), c.ladderReads);
        EXPECT_EQ(stock->subscribedMarkets, QStringList{u"m1"_s});
        EXPECT_FALSE(window->isPriming());
        // The event's markets are asked for whatever failed before.
        EXPECT_EQ(stock->calls(FakeCall::Sections), 1);
        window->close();
    }
}

// Without a venue the attach throws to its caller, unlike the failures above, which it handles
// itself. It must do so before hooking anything up.
TEST_F(MarketWindowViewModelTest, AttachWithoutAVenueFailsAndHooksNothing)
{
    current.reset();
    auto window = make();
    try {
        attach(*window);
        FAIL() << "the attach went on without a venue";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"No venue is connected."_s);
    }
    EXPECT_EQ(stock->calls(FakeCall::SubscribeMarkets), 0);
    // The stock still exists though it is no longer current, so a hook made too early would hear
    // this price. The 200 ms give a redraw time to happen.
    stock->emitPrice(levels(u"m1"_s, {u"r0"_s}));
    clock.advance(200);
    EXPECT_TRUE(rebuilds(*window).isEmpty());
    window->close();
}

// Belonging is decided by the runner and not by the market id: another market's update still
// counts for a runner that this window shows, and its unknown runners are skipped.
TEST_F(MarketWindowViewModelTest, OnlyThisMarketsPricesAreApplied)
{
    struct Case {
        const char* name;
        StockPriceUpdate update;
        QStringList rebuilt;
    };
    StockPriceUpdate snapshot = levels(u"m1"_s, {u"r0"_s});
    // The snapshot names only r0 yet redraws all three, because a snapshot replaces the whole
    // picture and the outcomes it leaves out change too.
    snapshot.isSnapshot = true;
    StockPriceUpdate lastTradeOnly;
    lastTradeOnly.marketId = u"other"_s;
    // A last trade alone changes no level and so causes no redraw. It reaches the view by its own
    // hook, which is checked after the table.
    lastTradeOnly.lastTrade = StockLastTrade{u"r1"_s, StockSide::Back, dec("3"), dec("1")};
    StockPriceUpdate foreign = levels(u"other"_s, {u"x1"_s});
    const Case cases[] = {
        {"own market", levels(u"m1"_s, {u"r1"_s}), {u"rebuild r1"_s}},
        {"another market's update naming our runner",
         levels(u"other"_s, {u"r2"_s, u"x9"_s}),
         {u"rebuild r2"_s}},
        {"a snapshot marks every outcome", snapshot,
         {u"rebuild r0"_s, u"rebuild r1"_s, u"rebuild r2"_s}},
        {"a last trade of our runner from elsewhere", lastTradeOnly, {}},
        {"another market's runners only", foreign, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = make();
        attach(*window);
        window->journal.clear();
        stock->emitPrice(c.update);
        clock.advance(200);
        EXPECT_EQ(rebuilds(*window), c.rebuilt);
        window->close();
    }

    // The applied level is in the runner's book; the last trade reached the view.
    auto window = make();
    attach(*window);
    window->journal.clear();
    stock->emitPrice(levels(u"other"_s, {u"r2"_s}));
    stock->emitPrice(lastTradeOnly);
    EXPECT_FALSE(window->market()->runner(u"r2"_s)->book.isEmpty());
    EXPECT_TRUE(window->journal.contains(u"last r1"_s));
    window->close();
}

// Prices are gathered and drawn on a timer, so a fast market costs one redraw per touched outcome
// and tick, however many updates arrive.
TEST_F(MarketWindowViewModelTest, ABurstRedrawsEachTouchedOutcomeOncePerTick)
{
    auto window = make();
    attach(*window);
    window->journal.clear();
    QSignalSpy lamp(window.get(), &MarketWindowViewModel::lampChanged);

    // Fifty updates 3 ms apart take 150 ms, and the step after the loop brings the clock to 200,
    // where the redraw is due. Even turns touch r2 and odd ones r0, so r2 is touched first and is
    // drawn first.
    for (int i = 0; i < 50; ++i) {
        stock->emitPrice(levels(u"m1"_s, {i % 2 ? u"r0"_s : u"r2"_s}));
        clock.advance(3);
    }
    clock.advance(200 - 150);
    EXPECT_EQ(rebuilds(*window), (QStringList{u"rebuild r2"_s, u"rebuild r0"_s}));
    EXPECT_TRUE(window->lamp());

    // The lamp is still lit 139 ms after that point and goes out at 140. The two changes counted
    // are one on and one off, so the burst did not make it flicker.
    clock.advance(139);
    EXPECT_TRUE(window->lamp());
    clock.advance(1);
    EXPECT_FALSE(window->lamp());
    EXPECT_EQ(lamp.count(), 2);

    // Quiet ticks redraw nothing.
    clock.advance(1000);
    EXPECT_EQ(rebuilds(*window).size(), 2);
    window->close();
}

TEST_F(MarketWindowViewModelTest, StateChangesOfThePriceStreamAreLogged)
{
    auto window = make();
    attach(*window);
    QSignalSpy live(window.get(), &MarketWindowViewModel::isLiveChanged);
    StockPriceUpdate update = levels(u"m1"_s, {});
    update.inPlay = true;
    stock->emitPrice(update);
    EXPECT_TRUE(window->isLive());
    EXPECT_EQ(window->stateText(), u"IN-PLAY"_s);
    EXPECT_EQ(live.count(), 1);
    EXPECT_TRUE(lines().contains(u"INFO STATUS window market=m1: Open/pre-play -> Open/in-play"_s));

    // Emptied so that the second update speaks only of the state. Being suspended then takes the
    // place of the in-play text and ends trading.
    update.inPlay.reset();
    update.state = StockMarketState::Suspended;
    stock->emitPrice(update);
    EXPECT_EQ(window->stateText(), u"SUSPENDED"_s);
    EXPECT_FALSE(window->isTrading());
    window->close();
}

// The first report names another market but our runner r1 and is taken as ours; the second differs
// in its runner and is not. Both are logged, and known=False says that there was no card for the
// order before. The Pending status and the remaining 0 are the defaults of an unfilled update.
TEST_F(MarketWindowViewModelTest, OrderUpdatesAreKeptByOutcomeNotByMarket)
{
    auto window = make();
    attach(*window);
    log.sink().clear();
    StockOrderUpdate ours;
    ours.id = u"o1"_s;
    ours.marketId = u"other"_s;
    ours.runnerId = u"r1"_s;
    stock->emitOrder(ours);
    StockOrderUpdate stranger = ours;
    stranger.id = u"o2"_s;
    stranger.runnerId = u"x"_s;
    stock->emitOrder(stranger);
    const QStringList acts = lines().filter(u"ACT StockOrderUpdate"_s);
    ASSERT_EQ(acts.size(), 2);
    EXPECT_EQ(acts[0], u"DEBUG ACT StockOrderUpdate id=o1 market=other outcome=r1 status=Pending "
                      u"remaining=0 known=False mine=True window=m1"_s);
    EXPECT_TRUE(acts[1].endsWith(u"known=False mine=False window=m1"_s));
    window->close();
}

// The same score is sent twice with only the game id changed, so the id alone explains why the
// first is ignored and the second is shown.
TEST_F(MarketWindowViewModelTest, GameUpdatesOfAnotherGameAreDropped)
{
    auto market = test::threeWayMarket();
    market->gameId = u"g1"_s;
    auto window = make(market);
    attach(*window);
    StockGameUpdate other;
    other.gameId = u"g2"_s;
    other.homeScore = 1;
    other.awayScore = 0;
    stock->emitGame(other);
    EXPECT_FALSE(window->hasScore());
    other.gameId = u"g1"_s;
    stock->emitGame(other);
    EXPECT_EQ(window->scoreText(), u"1 \u2013 0"_s);
    window->close();
}

// The window's own market may change the ladder either way, as long as the number of rungs
// differs. Another market may only make it finer: from 5 rungs, 9 are taken and 3 are not. With no
// ladder yet, a change has nothing to replace and is ignored.
TEST_F(MarketWindowViewModelTest, TickLadderChanges)
{
    struct Case {
        const char* name;
        int before; // 0: no ladder yet
        QString source;
        int after;
        bool replaced;
    };
    const Case cases[] = {
        {"own market, finer", 5, u"m1"_s, 9, true},
        {"own market, coarser", 5, u"m1"_s, 3, true},
        {"own market, same size", 5, u"m1"_s, 5, false},
        {"other market, coarser", 5, u"m2"_s, 3, false},
        {"other market, finer", 5, u"m2"_s, 9, true},
        {"before any ladder", 0, u"m1"_s, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.sink().clear();
        auto window = make();
        if (c.before > 0)
            window->setPreloadedLadder(ticks(u"m1"_s, c.before));
        attach(*window);
        window->journal.clear();
        StockPriceUpdate update;
        update.marketId = c.source;
        update.tickChange = StockTickChange{u"r0"_s, ticks(c.source, c.after)};
        stock->emitPrice(update);
        EXPECT_EQ(window->journal.contains(u"changed "_s + QString::number(c.after)), c.replaced);
        const int expected = c.replaced ? c.after : c.before;
        EXPECT_EQ(window->ladder() ? int(window->ladder()->count()) : 0, expected);
        if (c.replaced) {
            // The text counts on 5 rungs before the change, which is true of every row that
            // expects a replacement. Such a row with another starting size would need this
            // adapted.
            EXPECT_TRUE(lines().contains(u"INFO ACT Ladder market=m1 from="_s + c.source +
                                         u" rungs=5 to="_s + QString::number(c.after)));
        }
        window->close();
    }
}

// Setting an option saves the shared settings, and the window redraws on hearing of the save. This
// works without an attach, since the settings are listened to from the making of the window on.
TEST_F(MarketWindowViewModelTest, OptionsAreSavedAndEverySaveRedrawsEveryOutcome)
{
    auto window = make();
    EXPECT_FALSE(window->oneClick());
    EXPECT_TRUE(window->stakeIsLiability());
    window->setOneClick(true);
    EXPECT_EQ(settings.saves, 1);
    EXPECT_TRUE(settings.record.oneClick);
    EXPECT_EQ(window->journal, (QStringList{u"rebuild r0"_s, u"rebuild r1"_s, u"rebuild r2"_s}));
    // Setting the value it already has neither saves nor redraws.
    window->setOneClick(true);
    EXPECT_EQ(settings.saves, 1);

    window->journal.clear();
    window->setPinSpread(false);
    EXPECT_FALSE(settings.record.pinSpread);
    EXPECT_EQ(window->journal.last(), u"pin"_s);
    window->setShowPresets(false);
    window->setShowOrderPanel(false);
    window->setStakeIsLiability(false);
    EXPECT_FALSE(settings.record.showStakePresets);
    EXPECT_FALSE(settings.record.showOrderPanel);
    EXPECT_FALSE(settings.record.stakeAsLiability);
    window->setKeepInPlay(true);
    window->setCancelUnmatched(true);
    // One save each for one-click, pin, presets, panel and liability makes 5. Keep-in-play and
    // cancel-unmatched add none, as they belong to this window alone.
    EXPECT_EQ(settings.saves, 5);
    window->close();
}

// The last stake becomes the venue's default stake in the shared settings. Zero and negative
// amounts are ignored, and 7.50 equals 7.5 as a number, so four calls lead to one save.
TEST_F(MarketWindowViewModelTest, LastStakeAndStakeSettings)
{
    auto window = make();
    const StockStakeSettings& betfair = settings.record.stakesFor(StockType::Betfair);
    EXPECT_EQ(window->defaultStake(), betfair.defaultStake);
    EXPECT_EQ(window->stakePresetTexts(),
              (QStringList{u"5"_s, u"10"_s, u"25"_s, u"50"_s, u"100"_s}));

    window->setLastStake(Decimal(0));
    window->setLastStake(dec("-1"));
    EXPECT_EQ(settings.saves, 0);
    window->setLastStake(dec("7.5"));
    window->setLastStake(dec("7.50"));
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(settings.record.stakesFor(StockType::Betfair).defaultStake, dec("7.5"));
    EXPECT_EQ(window->defaultStakeText(), u"7.5"_s);

    // Another window's save of a new default stake reaches this one.
    settings.record.stakesFor(StockType::Betfair).defaultStake = dec("12");
    QSignalSpy stake(window.get(), &MarketWindowViewModel::lastStakeChanged);
    settings.save();
    EXPECT_EQ(window->options().lastStake(), dec("12"));
    EXPECT_EQ(stake.count(), 1);
    window->close();

    // With no venue kind there are no stake settings to read or write. The default is 0, there are
    // no presets, and a new stake of 3 lives only in the window.
    kind.reset();
    auto sessionless = make();
    EXPECT_EQ(sessionless->defaultStake(), Decimal(0));
    EXPECT_TRUE(sessionless->options().stakePresets().isEmpty());
    sessionless->setLastStake(dec("3"));
    EXPECT_EQ(sessionless->defaultStake(), dec("3"));
    EXPECT_EQ(settings.saves, 2); // the earlier test save only
    sessionless->close();
}

// The flag mirrors the store both ways: the command writes to it, and a removal made elsewhere
// comes back to the window.
TEST_F(MarketWindowViewModelTest, FavouriteFollowsTheStore)
{
    auto window = make();
    EXPECT_FALSE(window->isFavourite());
    window->toggleFavouriteCommand()->execute({});
    EXPECT_TRUE(window->isFavourite());
    EXPECT_EQ(favourites.ids, QStringList{u"m1"_s});
    favourites.remove(u"m1"_s);
    EXPECT_FALSE(window->isFavourite());
    window->close();
}

// Closes a window at two stages, since different things are hooked up at each. Afterwards no
// timer, price, settings save or favourite change may reach it, even though the object still
// exists.
TEST_F(MarketWindowViewModelTest, CloseStopsTimersAndUnhooksEverything)
{
    // Before the attach: only the settings and favourites are unhooked.
    auto early = make();
    early->close();
    EXPECT_EQ(favourites.listeners(), 0);
    settings.save();
    EXPECT_EQ(early->journal, QStringList{u"closing"_s});

    auto window = make();
    attach(*window);
    const int pending = clock.pendingTimers();
    EXPECT_GE(pending, 2);
    window->close();
    EXPECT_EQ(clock.pendingTimers(), 0);
    // The close itself writes to the journal, so that is cleared to leave room only for calls that
    // should not come.
    window->journal.clear();
    stock->emitPrice(levels(u"m1"_s, {u"r0"_s}));
    settings.save();
    favourites.add(u"m1"_s);
    clock.advance(1000);
    EXPECT_TRUE(window->journal.isEmpty());
    EXPECT_FALSE(window->isFavourite());
}

// Making the window is enough for these, with no attach: the titles are ready and the catalog has
// already been given the market.
TEST_F(MarketWindowViewModelTest, TitlesAndOutcomes)
{
    auto window = make();
    EXPECT_EQ(window->title(), u"Match Odds"_s);
    EXPECT_EQ(window->subtitle(), u"Alpha v Beta"_s);
    EXPECT_EQ(window->tabTitle(), u"Match Odds"_s);
    ASSERT_EQ(window->outcomes().size(), 3);
    EXPECT_EQ(window->outcomes()[2].title, u"r2"_s);
    EXPECT_EQ(catalog.learned, QStringList{u"m1"_s});
    window->close();
}

} // namespace
} // namespace vexlane
