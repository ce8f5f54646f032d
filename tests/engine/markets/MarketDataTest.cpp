/*
 * Checks how market data reaches the engine: book tops, status mapping, the manager that holds
 * open markets, the poller that rereads them and the feed that ties stream events to both. Most
 * tests open market M1 through the manager, which saves it to an in-memory store, then push
 * updates in by hand and read back the stored rows and a listener's counters. Time moves by
 * advancing the kit's clock, so polls and timestamps are exact. Work started in the background has
 * to be settled before its results are checked, and a log capture must exist before the call whose
 * warning it collects.
 */
#include <gtest/gtest.h>

#include "base/Logger.h"
#include "common/TestSupport.h"
#include "engine/kit/EngineKit.h"
#include "engine/markets/EngineMarketStatusExtensions.h"
#include "engine/markets/InstrumentManager.h"
#include "engine/markets/MarketFeed.h"
#include "engine/markets/MarketStatePoller.h"
#include "engine/prices/EnginePrice.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;
using fakes::FakeCall;

namespace {

// Fields not set here keep their defaults, so a test that needs another market, a state or an
// in-play flag changes the returned value before sending it.
StockPriceUpdate update(QList<StockPriceLevel> levels, bool snapshot = false)
{
    StockPriceUpdate u;
    u.marketId = u"M1"_s;
    u.levels = std::move(levels);
    u.isSnapshot = snapshot;
    return u;
}

/// Counts what a market passes to one listener.
struct CountingListener final : IMarketListener {
    int markets = 0, prices = 0, orders = 0;
    void onMarket(const StockMarketPtr&) override { ++markets; }
    void onPrice(const StockPriceUpdate&) override { ++prices; }
    void onOrder(const StockOrderUpdate&) override { ++orders; }
};

// The kit is declared first because the initializers of the market and the manager both use it.
// The market pointer is shared, so a test can change the market through it and send the same
// object again.
struct MarketDataFixture : ::testing::Test {
    EngineKit kit;
    StockMarketPtr market = kit.addMarket(u"M1"_s, {u"R1"_s, u"R2"_s});
    std::shared_ptr<InstrumentManager> instruments = std::make_shared<InstrumentManager>(
        kit.store, StockType::Polymarket, kit.runtime, kit.logger);

    // Gives null when the store refuses the market, so tests of that case must not use the result.
    std::shared_ptr<EngineMarket> open()
    {
        return await(instruments->getAsync(market, CancellationToken::none()));
    }
};

} // namespace

TEST(EnginePriceTest, LevelsTakeTheBestThreeOfEachSide)
{
    // Side 0 is read from its lowest price up and side 1 from its highest down. Of the four prices
    // on side 1, the levels are therefore 0.56, 0.54 and 0.52, and 0.50 drops out.
    StockBook book;
    book.set(0, dec("0.40"), dec("10"));
    book.set(0, dec("0.42"), dec("4"));
    for (const char* p : {"0.50", "0.52", "0.54", "0.56"})
        book.set(1, dec(p), dec("1"));

    const std::array<EngineBookLevel, 3> back = EnginePrice::levels(book, false);
    const std::array<EngineBookLevel, 3> lay = EnginePrice::levels(book, true);

    EXPECT_EQ(back[0], (EngineBookLevel{dec("0.40"), dec("10")}));
    EXPECT_EQ(back[1], (EngineBookLevel{dec("0.42"), dec("4")}));
    // Side 0 holds just two prices, so the third slot is filled with an empty level.
    EXPECT_TRUE(back[2].isEmpty());
    EXPECT_EQ(lay[0].price, dec("0.56"));
    EXPECT_EQ(lay[2].price, dec("0.52"));
    // A zero price alone makes a level empty, even with a size of 5.
    EXPECT_TRUE((EngineBookLevel{dec("0"), dec("5")}).isEmpty());

    EnginePrice price;
    EXPECT_EQ(price.current()->status, EngineMarketStatus::Inactive);
    ASSERT_TRUE(price.update(book, dec("0.45")));
    // 0.450 equals 0.45 as a number and the book is unchanged, so the second update reports no
    // change.
    EXPECT_FALSE(price.update(book, dec("0.450")));
    // An index past the end gives the deepest level: 5 is answered with the third level, 0.52.
    EXPECT_EQ(price.getLevel(true, 5).price, dec("0.52"));
    EXPECT_EQ(price.getLevel(false, 1).price, dec("0.42"));
    EXPECT_EQ(price.backPrice(), dec("0.40"));
    EXPECT_EQ(price.layPrice(), dec("0.56"));
}

TEST(EngineMarketStatusTest, ExchangeStatesMapToEngineStatuses)
{
    struct Case {
        StockMarketState state;
        bool inPlay;
        EngineMarketStatus status;
    };
    // In-play matters for an open market, turning Open into Live, while Closed stays Closed even
    // when in play. The value 7 maps to Unknown instead of throwing.
    const Case cases[] = {
        {StockMarketState::Closed, true, EngineMarketStatus::Closed},
        {StockMarketState::Open, false, EngineMarketStatus::Open},
        {StockMarketState::Open, true, EngineMarketStatus::Live},
        {StockMarketState::Suspended, false, EngineMarketStatus::Suspended},
        {StockMarketState(7), false, EngineMarketStatus::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineMarketStatusExtensions::toStatus(c.state, c.inPlay), c.status)
            << int(c.state) << ' ' << c.inPlay;
}

TEST_F(MarketDataFixture, BooksRowsAreQueuedOnlyForChangedTops)
{
    const std::shared_ptr<EngineMarket> m = open();
    ASSERT_EQ(m->rowId, 1);
    auto listener = std::make_shared<CountingListener>();
    m->listeners().insert(9, listener);
    const qint64 now = kit.clock.utcNow().toMSecsSinceEpoch();

    struct Step {
        const char* name;
        StockPriceUpdate update;
        QStringList runners; // rows queued, in order
    };
    StockPriceUpdate live = update({level(u"R1"_s, 1, "0.60", "3")});
    live.inPlay = true;
    live.state = StockMarketState::Suspended;
    // The steps build on one book, so their order matters. Removing 0.40 leaves 0.41 as R1's best;
    // 0.35 on R2 sits behind 0.30 and queues nothing. The snapshot repeats R1's top but omits R2,
    // so R2 alone gets a row, now empty.
    const Step steps[] = {
        {"FirstTops",
         update({level(u"R1"_s, 0, "0.40", "10"), level(u"R1"_s, 0, "0.41", "5"),
                 level(u"R2"_s, 0, "0.30", "1")}),
         {u"R1"_s, u"R2"_s}},
        {"SizeZeroPromotesTheNextPrice", update({level(u"R1"_s, 0, "0.40", "0")}), {u"R1"_s}},
        {"LevelBehindTheBest", update({level(u"R2"_s, 0, "0.35", "2")}), {}},
        {"SnapshotRecomputesEverySeenRunner",
         update({level(u"R1"_s, 0, "0.41", "5")}, true),
         {u"R2"_s}},
        {"UpdateStateAndInPlayOverride", live, {u"R1"_s}},
    };
    // Marks how many stored rows earlier steps produced, so each step is compared with its own
    // rows.
    size_t seen = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        instruments->onPriceUpdated(s.update);
        QStringList runners;
        for (size_t i = seen; i < kit.store.books.size(); ++i)
            runners.append(kit.store.books[i].runnerId);
        seen = kit.store.books.size();
        EXPECT_EQ(runners, s.runners);
    }
    // The listener hears every update, including the one that queued no row.
    EXPECT_EQ(listener->prices, 5);

    // Rows of the promoted best, the emptied runner and the overriding update.
    const StoredBook& promoted = kit.store.books[2];
    EXPECT_EQ(promoted.backPrice, dec("0.41"));
    EXPECT_EQ(promoted.backSize, dec("5"));
    EXPECT_EQ(promoted.stockMarketId, 1);
    // The helper sets no publish time, and the row then carries the clock's time in both fields.
    EXPECT_EQ(promoted.timePublish, now);
    EXPECT_EQ(promoted.timeReceived, now);
    // The update named neither a state nor in-play, so the row shows the market as open and not in
    // play. The last step shows an update's own values taking precedence.
    EXPECT_EQ(promoted.state, qint32(StockMarketState::Open));
    EXPECT_FALSE(promoted.inPlay);
    const StoredBook& emptied = kit.store.books[3];
    // A runner that lost its prices is stored as a row of zeros, so the stored history shows that
    // the price went away.
    EXPECT_EQ(emptied.backPrice, dec("0"));
    EXPECT_EQ(emptied.backSize, dec("0"));
    const StoredBook& live1 = kit.store.books[4];
    EXPECT_TRUE(live1.inPlay);
    EXPECT_EQ(live1.state, qint32(StockMarketState::Suspended));
    EXPECT_EQ(live1.layPrice, dec("0.60"));
    EXPECT_EQ(live1.laySize, dec("3"));
}

TEST_F(MarketDataFixture, UpdatesOfOtherMarketsAreIgnored)
{
    const std::shared_ptr<EngineMarket> m = open();
    auto listener = std::make_shared<CountingListener>();
    m->listeners().insert(9, listener);
    // On M1 this level would queue a row, so an empty store proves that the market id was checked.
    StockPriceUpdate other = update({level(u"R1"_s, 0, "0.40", "10")});
    other.marketId = u"M2"_s;
    instruments->onPriceUpdated(other);
    StockOrderUpdate order;
    order.marketId = u"M2"_s;
    instruments->onOrderUpdated(order);
    order.marketId = u"M1"_s;
    instruments->onOrderUpdated(order);

    EXPECT_TRUE(kit.store.books.empty());
    EXPECT_EQ(listener->prices, 0);
    EXPECT_EQ(listener->orders, 1);
}

TEST_F(MarketDataFixture, TheFirstInPlayMarketSetsAndSavesTheLiveTimeOnce)
{
    const std::shared_ptr<EngineMarket> m = open();
    // Opening the market already saved it once; later counts start from here.
    ASSERT_EQ(kit.store.marketSaves.size(), 1u);
    auto listener = std::make_shared<CountingListener>();
    m->listeners().insert(9, listener);

    instruments->onMarketUpdated(market);
    kit.settle();
    EXPECT_EQ(kit.store.marketSaves.size(), 1u);

    market->inPlay = true;
    instruments->onMarketUpdated(market);
    // The second in-play update comes a second later. Had it set the time again, the live time
    // would read 05:06:08 instead of 05:06:07.
    kit.clock.advance(1000);
    instruments->onMarketUpdated(market);
    kit.settle();

    ASSERT_EQ(kit.store.marketSaves.size(), 2u);
    EXPECT_EQ(m->liveAt, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    EXPECT_EQ(kit.store.marketSaves[1].liveAt, m->liveAt);
    EXPECT_EQ(kit.store.markets.at(1).liveAt, m->liveAt);
    // All three updates reach the listener, whether or not they caused a save.
    EXPECT_EQ(listener->markets, 3);
    EXPECT_TRUE(kit.activity.isIdle());
}

TEST_F(MarketDataFixture, AMarketThatCannotBeStoredIsNotKept)
{
    ScopedLogCapture logs(LogLevel::Warn);
    kit.store.fail(MemoryEngineStore::Op::SaveMarket);

    EXPECT_EQ(open(), nullptr);
    EXPECT_TRUE(instruments->markets().isEmpty());
    EXPECT_EQ(logs->messages(), QStringList{u"[Engine] Market M1 could not be stored"_s});
}

TEST_F(MarketDataFixture, ReleasingTheLastListenerForgetsTheMarket)
{
    const std::shared_ptr<EngineMarket> m = open();
    m->listeners().insert(1, std::make_shared<CountingListener>());
    m->listeners().insert(2, std::make_shared<CountingListener>());

    instruments->release(u"M1"_s, 1);
    // The test holds its own pointer to the market, so only a lookup shows whether the manager
    // still keeps it.
    EXPECT_EQ(instruments->find(u"M1"_s), m);
    instruments->release(u"M1"_s, 2);
    EXPECT_EQ(instruments->find(u"M1"_s), nullptr);
    // Releasing a market that is not held must do nothing.
    instruments->release(u"M9"_s, 2);
}

TEST_F(MarketDataFixture, AMarketBeingOpenedOutlivesItsLastListener)
{
    const std::shared_ptr<EngineMarket> m = open();
    m->listeners().insert(1, std::make_shared<CountingListener>());
    {
        // While this guard lives, losing the last listener does not drop the market. When it ends,
        // the market stays if a listener has registered by then and is forgotten otherwise.
        const InstrumentManager::Opening opening = instruments->open(m);
        instruments->release(u"M1"_s, 1);
        EXPECT_EQ(instruments->find(u"M1"_s), m);
        // The opener registers: the market is still the one updates reach.
        m->listeners().insert(2, std::make_shared<CountingListener>());
    }
    EXPECT_EQ(instruments->find(u"M1"_s), m);
    instruments->release(u"M1"_s, 2);
    EXPECT_EQ(instruments->find(u"M1"_s), nullptr);

    // An opening that ends without a listener (the worker could not be set up) lets the
    // market go.
    const std::shared_ptr<EngineMarket> again = open();
    {
        const InstrumentManager::Opening opening = instruments->open(again);
    }
    EXPECT_EQ(instruments->find(u"M1"_s), nullptr);
}

TEST_F(MarketDataFixture, TwoWatchesShareOnePollerAndTheLastUnwatchStopsIt)
{
    MarketStatePoller poller(kit.stock, kit.runtime, kit.logger);
    int changed = 0;
    QObject::connect(&poller, &MarketStatePoller::changed, [&](const StockMarketPtr& m) {
        EXPECT_EQ(m, market);
        ++changed;
    });

    poller.watch(u"M1"_s);
    poller.watch(u"M1"_s);
    // An empty id is ignored and adds no read.
    poller.watch(QString());
    kit.settle();
    EXPECT_EQ(kit.stock->calls(FakeCall::Market), 1);
    EXPECT_EQ(poller.refs(u"M1"_s), 2);

    // Reads come at once on the first watch and then every 5000 ms: one at 0, one at 5 s and one
    // at 10 s. The remaining watch keeps the third going; after the last unwatch, 15 more seconds
    // bring none.
    kit.clock.advance(5000);
    EXPECT_EQ(kit.stock->calls(FakeCall::Market), 2);
    poller.unwatch(u"M1"_s);
    kit.clock.advance(5000);
    EXPECT_EQ(kit.stock->calls(FakeCall::Market), 3);
    poller.unwatch(u"M1"_s);
    kit.clock.advance(15000);
    EXPECT_EQ(kit.stock->calls(FakeCall::Market), 3);
    EXPECT_EQ(changed, 3);
    EXPECT_TRUE(kit.activity.isIdle());
}

TEST_F(MarketDataFixture, ATickDuringARunningReadIsSkipped)
{
    MarketStatePoller poller(kit.stock, kit.runtime, kit.logger);
    kit.stock->hold(FakeCall::Market);
    poller.watch(u"M1"_s);
    // Ticks at 5 and 10 s find the first read still held, so both are skipped rather than queued.
    kit.clock.advance(12000);
    EXPECT_EQ(kit.stock->calls(FakeCall::Market), 1);
    EXPECT_EQ(kit.activity.count(), 1);

    kit.stock->release(FakeCall::Market);
    kit.settle();
    EXPECT_TRUE(kit.activity.isIdle());
    // This brings the clock to 15 s, the next regular tick. Finishing the read at 12 s neither
    // triggered a catch-up read nor shifted the schedule.
    kit.clock.advance(3000);
    EXPECT_EQ(kit.stock->calls(FakeCall::Market), 2);
}

TEST_F(MarketDataFixture, AFailedReadIsLoggedAndTheNextTickReadsAgain)
{
    ScopedLogCapture logs(LogLevel::Warn);
    MarketStatePoller poller(kit.stock, kit.runtime, kit.logger);
    kit.stock->failWith(FakeCall::Market, u"down"_s);
    poller.watch(u"M1"_s);
    kit.settle();
    // Cleared before the clock moves, so the tick at 5 s succeeds and the log keeps a single
    // warning.
    kit.stock->clearFailure(FakeCall::Market);
    kit.clock.advance(5000);

    EXPECT_EQ(kit.stock->calls(FakeCall::Market), 2);
    EXPECT_EQ(logs->messages(), QStringList{u"[Engine] Market poll failed for M1"_s});

    // A read cut short by the watch's end logs nothing.
    kit.stock->hold(FakeCall::Market);
    kit.clock.advance(5000);
    poller.clear();
    kit.settle();
    EXPECT_EQ(logs->messages().size(), 1);
    EXPECT_TRUE(kit.activity.isIdle());
}

TEST_F(MarketDataFixture, TheFeedKeepsWatchingWhenTheSubscriptionFails)
{
    ScopedLogCapture logs(LogLevel::Warn);
    MarketFeed feed(kit.stock, instruments, kit.runtime, kit.logger);
    kit.stock->failWith(FakeCall::SubscribeMarkets, u"no stream"_s);

    // The failed subscription is logged and not thrown, so this await returns normally and polling
    // still covers the market.
    await(feed.watchAsync(u"M1"_s, CancellationToken::none()));

    // The fake records the requested ids even when the subscription fails.
    EXPECT_EQ(kit.stock->subscribedMarkets, QStringList{u"M1"_s});
    EXPECT_EQ(feed.poller().refs(u"M1"_s), 1);
    EXPECT_EQ(logs->messages(), QStringList{u"[Engine] Market M1 subscription failed"_s});

    // Price and order events reach the market's listeners; those without a market id do not.
    const std::shared_ptr<EngineMarket> m = open();
    auto listener = std::make_shared<CountingListener>();
    m->listeners().insert(9, listener);
    kit.stock->emitPrice(update({level(u"R1"_s, 0, "0.40", "1")}));
    StockPriceUpdate blank = update({level(u"R1"_s, 0, "0.40", "2")});
    blank.marketId.clear();
    kit.stock->emitPrice(blank);
    kit.settle();
    EXPECT_EQ(listener->prices, 1);

    // Disposing cuts the feed off from stream events and drops its watches, so the next price does
    // not reach the listener although the market is still open.
    feed.dispose();
    kit.stock->emitPrice(update({level(u"R1"_s, 0, "0.40", "3")}));
    EXPECT_EQ(listener->prices, 1);
    EXPECT_EQ(feed.poller().refs(u"M1"_s), 0);
}
