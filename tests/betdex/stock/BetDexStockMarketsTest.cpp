/*
 * Checks how market answers, price ladders and stream messages turn into the stock layer's markets
 * and updates. REST answers are queued on the fake server and read through the adapter, while
 * stream frames are either routed straight into its stream client or sent over a fake web socket.
 * The two sides meet where a market that was read earlier lets the order stream's outcome index be
 * turned into an outcome id. The last tests run the whole path, from login and subscription to a
 * market's book, including a handler that deletes the adapter.
 */
#include "betdex/stock/BetDexStockTestSupport.h"

using namespace vexlane;
using namespace vexlane::betdex;
using namespace vexlane::betdex::test;
namespace vt = vexlane::test;

namespace {

class BetDexStockMarketsTest : public BetDexStockFixture {
protected:
    /// A market answer whose market has `marketFields` (members after "id" and "name").
    static QByteArray marketAnswer(const QByteArray& marketFields)
    {
        // The outcomes are listed against their ordering, out-1 with 2 and out-2 with 1, and one
        // has no id. Tests can therefore tell list position from ordering, and see that an outcome
        // without an id is left out.
        return R"({"markets":[{"id":"mkt-301","name":"Full Time Result",)"
               R"("event":{"_ref":"events","_ids":["evt-77"]})" +
               (marketFields.isEmpty() ? QByteArray() : "," + marketFields) +
               R"(}],"marketOutcomes":[{"id":"out-1","title":"Arsenal","ordering":2},)"
               R"({"title":"no id"},{"id":"out-2","title":"Draw","ordering":1}],)"
               R"("events":[{"id":"evt-77","name":"Arsenal v Chelsea",)"
               R"("expectedStartTime":"2024-03-02T20:00:00Z"}],)"
               R"("subcategories":[{"id":"FOOTBALL","name":"Football"}]})";
    }

    /// Routes `frame` through the stream client and returns the price updates raised.
    QList<StockPriceUpdate> routed(const QByteArray& frame)
    {
        QList<StockPriceUpdate> updates;
        // Routing raises the signal before it returns, so the list is complete right after the
        // call. The connection is cut before returning because the handler refers to the local
        // list.
        const auto connection = QObject::connect(stock.get(), &IStock::priceUpdated,
                                                 [&](const StockPriceUpdate& u) { updates << u; });
        stock->streamClient()->route(frame);
        QObject::disconnect(connection);
        return updates;
    }
};

TEST_F(BetDexStockMarketsTest, TheOrderStreamNamesAnOutcomeOfAReadMarketByItsIndex)
{
    // The market has to be read before any order frame is routed, since the index is looked up in
    // the outcomes of that read.
    http.enqueue(kGet, u"/markets/mkt-301"_qs,
                 FakeHttpResponse::json(marketAnswer(R"("status":"Open")")));
    ASSERT_TRUE(vt::await(stock->getMarketAsync(u"mkt-301"_qs, {})));
    QList<StockOrderUpdate> updates;
    QObject::connect(stock.get(), &IStock::orderUpdated,
                     [&](const StockOrderUpdate& u) { updates << u; });
    struct Case {
        const char* market;
        const char* index;
        const char* side;
        QString outcome;
        StockSide expected;
    };
    // Index 1 gives out-2 although out-2 stands last in the answer, because the ordering field
    // decides and not the position. Text that matches no ordering may still match an id, and what
    // matches neither is passed on as it came.
    const Case cases[] = {
        {"mkt-301", "1", "For", u"out-2"_qs, StockSide::Back}, // its ordering
        {"mkt-301", "2", "Against", u"out-1"_qs, StockSide::Lay},
        {"mkt-301", "out-1", "Against", u"out-1"_qs, StockSide::Lay}, // its id
        {"mkt-301", "7", "For", u"7"_qs, StockSide::Back},            // none such: as it came
        {"mkt-999", "1", "For", u"1"_qs, StockSide::Back},            // a market not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Each case expects exactly one update, so what the case before it left behind has to go
        // first.
        updates.clear();
        const QByteArray frame = QByteArray(R"({"orderId":"o","walletId":"wal-1","marketId":")") +
                                 c.market + R"(","outcomeIndexId":")" + c.index + R"(","side":")" +
                                 c.side + R"("})";
        stock->streamClient()->route(frame);
        ASSERT_EQ(updates.size(), 1);
        EXPECT_EQ(updates[0].runnerId, c.outcome);
        EXPECT_EQ(updates[0].side, c.expected);
    }
}

TEST_F(BetDexStockMarketsTest, AMarketAnswerBecomesAMarketWithItsOutcomesInAnswerOrder)
{
    http.enqueue(
        kGet, u"/markets/mkt-301"_qs,
        FakeHttpResponse::json(marketAnswer(
            R"("status":"Open","suspended":false,"inPlayStatus":"InPlay","inPlayDelay":5)")));
    const StockMarketPtr market = vt::await(stock->getMarketAsync(u"mkt-301"_qs, {}));
    ASSERT_TRUE(market);
    EXPECT_EQ(market->id, u"mkt-301"_qs);
    EXPECT_EQ(market->name, u"Full Time Result"_qs);
    EXPECT_EQ(market->eventId, u"evt-77"_qs);
    EXPECT_EQ(market->eventName, u"Arsenal v Chelsea"_qs);
    // The start time is the event's expectedStartTime, as the market in the answer has none of its
    // own.
    EXPECT_EQ(market->startTime, QDateTime(QDate(2024, 3, 2), QTime(20, 0), Qt::UTC));
    EXPECT_EQ(market->sportId, u"FOOTBALL"_qs);
    EXPECT_EQ(market->sportName, u"Football"_qs);
    EXPECT_EQ(market->state, StockMarketState::Open);
    EXPECT_TRUE(market->inPlay);
    EXPECT_EQ(market->delay, 5);
    // Three outcomes were listed; the one without an id makes no runner.
    ASSERT_EQ(market->runners().size(), 2);
    // Runners keep the order of the answer and are not sorted by ordering: out-1 comes first
    // although its ordering is 2.
    EXPECT_EQ(market->runners()[0]->id, u"out-1"_qs);
    EXPECT_EQ(market->runners()[0]->title, u"Arsenal"_qs);
    EXPECT_EQ(market->runners()[1]->id, u"out-2"_qs);
    EXPECT_EQ(market->runners()[1]->market(), market.get());
}

TEST_F(BetDexStockMarketsTest, MarketStateAndInPlayFromTheAnswer)
{
    struct Case {
        const char* fields;
        StockMarketState state;
        bool inPlay;
    };
    // The status decides first: Open gives Open unless the suspended flag is set, and Locked reads
    // as suspended even when the flag says false. A missing status counts as closed, so an unclear
    // answer never looks open for betting.
    const Case cases[] = {
        {R"("status":"Open","suspended":true)", StockMarketState::Suspended, false},
        {R"("status":"Open")", StockMarketState::Open, false},
        // Statuses a market may leave for Open again read as suspended, final ones as closed.
        {R"("status":"Locked","suspended":true)", StockMarketState::Suspended, false},
        {R"("status":"Locked","suspended":false)", StockMarketState::Suspended, false},
        {R"("status":"Locking")", StockMarketState::Suspended, false},
        {R"("status":"Initializing")", StockMarketState::Suspended, false},
        {R"("suspended":false,"inPlayStatus":"PrePlay")", StockMarketState::Closed, false},
        {R"("status":"Settled","inPlayStatus":"NotApplicable")", StockMarketState::Closed, false},
        {R"("status":"Settling")", StockMarketState::Closed, false},
        {R"("status":"Voiding")", StockMarketState::Closed, false},
        {R"("status":"Voided")", StockMarketState::Closed, false},
        {R"("status":"Closed")", StockMarketState::Closed, false},
        {R"("status":"Open","inPlayStatus":"InPlay")", StockMarketState::Open, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        http.enqueue(kGet, u"/markets/mkt-301"_qs, FakeHttpResponse::json(marketAnswer(c.fields)));
        const StockMarketPtr market = vt::await(stock->getMarketAsync(u"mkt-301"_qs, {}));
        ASSERT_TRUE(market);
        EXPECT_EQ(market->state, c.state);
        EXPECT_EQ(market->inPlay, c.inPlay);
        // None of these answers has a delay, and the market must leave it unset rather than report
        // 0.
        EXPECT_FALSE(market->delay);
    }
}

TEST_F(BetDexStockMarketsTest, NoMarketWhenTheAnswerFailsOrListsNone)
{
    // An empty list with status 200 and a 404 give the same result, a null market, so callers test
    // the pointer and need no catch for these two.
    http.enqueue(kGet, u"/markets/none"_qs, FakeHttpResponse::json(R"({"markets":[]})"));
    http.enqueue(kGet, u"/markets/gone"_qs, FakeHttpResponse::json(R"({"title":"NotFound"})", 404));
    EXPECT_FALSE(vt::await(stock->getMarketAsync(u"none"_qs, {})));
    EXPECT_FALSE(vt::await(stock->getMarketAsync(u"gone"_qs, {})));
}

TEST_F(BetDexStockMarketsTest, TheLadderIsTheFirstPublishedLadderSorted)
{
    // The prices arrive unsorted as 3.0, 1.5, 2.02, 2 and must come out as 1.5, 2, 2.02, 3.0. The
    // 9 belongs to the second ladder and must not be merged in.
    http.enqueue(kGet, u"/market-prices/ladder"_qs,
                 FakeHttpResponse::json(
                     R"({"marketPriceLadders":[{"prices":[3.0,1.5,2.02,2]},{"prices":[9]}]})"));
    const auto ladder = vt::await(stock->getLadderAsync(u"mkt-7"_qs, {}));
    ASSERT_TRUE(ladder);
    EXPECT_EQ(http.requests().constLast().rawQuery, "marketId=mkt-7");
    EXPECT_EQ(ladder->marketId(), u"mkt-7"_qs);
    EXPECT_EQ(ladder->prices(),
              std::vector<Decimal>({dec("1.5"), dec("2"), dec("2.02"), dec("3.0")}));

    // An empty ladder list, a ladder without prices and an answer without the list all mean that
    // there is no ladder; an empty ladder object would look like a market with no valid price.
    for (const char* body :
         {R"({"marketPriceLadders":[]})", R"({"marketPriceLadders":[{}]})", R"({"meta":{}})"}) {
        SCOPED_TRACE(body);
        http.enqueue(kGet, u"/market-prices/ladder"_qs, FakeHttpResponse::json(body));
        EXPECT_FALSE(vt::await(stock->getLadderAsync(u"mkt-7"_qs, {})));
    }
    // A failed request gives null as well, so the caller cannot tell it from a market without a
    // ladder.
    http.enqueue(kGet, u"/market-prices/ladder"_qs, FakeHttpResponse::text("down", 503));
    EXPECT_FALSE(vt::await(stock->getLadderAsync(u"mkt-7"_qs, {})));
}

TEST_F(BetDexStockMarketsTest, PriceMessagesBecomePriceUpdates)
{
    struct Level {
        const char* runner;
        // Side 1 holds "Against" levels and side 0 the rest.
        qint32 side;
        const char* price;
        const char* size;
    };
    struct Case {
        const char* name;
        const char* frame;
        bool snapshot;
        std::vector<Level> levels;
    };
    // Only "Against", in any letter case, gives side 1; an empty or missing side falls to 0. A
    // level needs an outcome and a price above zero, so of the six in the second case only c and d
    // remain. A missing liquidity becomes size 0 and the level is kept, just like an explicit 0. A
    // snapshot without levels still has to raise its update.
    const Case cases[] = {
        {"SidesByAgainstIgnoringCase",
         R"({"marketId":"m1","updateType":"Update","prices":[)"
         R"({"side":"against","outcomeId":"a","price":2.5,"liquidity":10},)"
         R"({"side":"For","outcomeId":"a","price":2.4,"liquidity":11},)"
         R"({"side":"","outcomeId":"b","price":3,"liquidity":12},)"
         R"({"outcomeId":"b","price":3.1,"liquidity":13},)"
         R"({"side":"AGAINST","outcomeId":"b","price":3.2,"liquidity":14}]})",
         false,
         {{"a", 1, "2.5", "10"},
          {"a", 0, "2.4", "11"},
          {"b", 0, "3", "12"},
          {"b", 0, "3.1", "13"},
          {"b", 1, "3.2", "14"}}},
        {"LevelsWithoutOutcomeOrPositivePriceAreSkipped",
         R"({"marketId":"m1","prices":[{"side":"For","price":2,"liquidity":5},)"
         R"({"side":"For","outcomeId":"a","liquidity":5},)"
         R"({"side":"For","outcomeId":"a","price":0,"liquidity":5},)"
         R"({"side":"For","outcomeId":"a","price":-1.5,"liquidity":5},)"
         R"({"side":"For","outcomeId":"c","price":1.8},)"
         R"({"side":"For","outcomeId":"d","price":1.9,"liquidity":0}]})",
         false,
         {{"c", 0, "1.8", "0"}, {"d", 0, "1.9", "0"}}},
        {"SnapshotInCapitals",
         R"({"marketId":"m1","updateType":"SNAPSHOT","prices":[]})",
         true,
         {}},
        {"SnapshotWithoutPrices",
         R"({"marketId":"m1","updateType":"Snapshot","prices":null})",
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<StockPriceUpdate> updates = routed(c.frame);
        ASSERT_EQ(updates.size(), 1);
        const StockPriceUpdate& u = updates[0];
        EXPECT_EQ(u.marketId, u"m1"_qs);
        EXPECT_EQ(u.isSnapshot, c.snapshot);
        // A price message says nothing about the market's state, so both fields stay unset and are
        // not filled with a default that a listener could take for news.
        EXPECT_FALSE(u.state);
        EXPECT_FALSE(u.inPlay);
        // Stops the test on a wrong count, because the loop below indexes both lists by the
        // expected length.
        ASSERT_EQ(u.levels.size(), qsizetype(c.levels.size()));
        for (size_t i = 0; i < c.levels.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(u.levels[i].runnerId, QString::fromUtf8(c.levels[i].runner));
            EXPECT_EQ(u.levels[i].side, c.levels[i].side);
            EXPECT_EQ(u.levels[i].price, dec(c.levels[i].price));
            EXPECT_EQ(u.levels[i].size, dec(c.levels[i].size));
        }
    }
    // Without a market id there is nothing to attach the prices to, so no update is raised, not
    // even for a snapshot.
    EXPECT_TRUE(
        routed(R"({"updateType":"Snapshot","prices":[{"outcomeId":"a","price":2}]})").isEmpty());
}

TEST_F(BetDexStockMarketsTest, StatusMessagesBecomeStateUpdatesAndAreAlwaysLogged)
{
    struct Case {
        const char* fields;
        StockMarketState state;
        bool inPlay;
        const char* line;
    };
    // Statuses here are compared with their exact letter case, unlike the snapshot mark and the
    // sides of price messages: "open" gives Closed and "inplay" gives false. In-play is
    // independent of suspension, so the first case is both. The log keeps the raw values beside
    // the result, and a missing field is left blank to tell it from False.
    const Case cases[] = {
        {R"("status":"Open","suspended":true,"inPlayStatus":"InPlay")", StockMarketState::Suspended,
         true, "status=Open suspended=True inPlay=InPlay -> Suspended inPlay=True"},
        {R"("status":"Open","suspended":false,"inPlayStatus":"inplay")", StockMarketState::Open,
         false, "status=Open suspended=False inPlay=inplay -> Open inPlay=False"},
        {R"("status":"Open","inPlayStatus":"PrePlay")", StockMarketState::Open, false,
         "status=Open suspended= inPlay=PrePlay -> Open inPlay=False"},
        {R"("status":"open")", StockMarketState::Closed, false,
         "status=open suspended= inPlay= -> Closed inPlay=False"},
        {R"("status":"Locked","suspended":false)", StockMarketState::Suspended, false,
         "status=Locked suspended=False inPlay= -> Suspended inPlay=False"},
        {R"("status":"Settled")", StockMarketState::Closed, false,
         "status=Settled suspended= inPlay= -> Closed inPlay=False"},
        {R"("published":true)", StockMarketState::Closed, false,
         "status= suspended= inPlay= -> Closed inPlay=False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // The whole list of info lines is compared below, so lines from the case before would
        // break the match.
        logs.sink().clear();
        const QList<StockPriceUpdate> updates =
            routed(R"({"subscriptionType":"MarketStatusUpdate","marketId":"m1",)" +
                   QByteArray(c.fields) + "}");
        ASSERT_EQ(updates.size(), 1);
        EXPECT_EQ(updates[0].marketId, u"m1"_qs);
        EXPECT_EQ(updates[0].state, c.state);
        EXPECT_EQ(updates[0].inPlay, c.inPlay);
        EXPECT_TRUE(updates[0].levels.isEmpty());
        EXPECT_FALSE(updates[0].isSnapshot);
        EXPECT_EQ(lines(LogLevel::Info),
                  QStringList{u"STATUS BetDex market m1 "_qs + QString::fromUtf8(c.line)});
    }

    // Nobody listens: still logged, nothing raised.
    logs.sink().clear();
    // Routed directly, because routed() would connect a listener and this case needs none.
    stock->streamClient()->route(
        R"({"subscriptionType":"MarketStatusUpdate","marketId":"m2","status":"Open"})");
    EXPECT_EQ(lines(LogLevel::Info),
              QStringList{u"STATUS BetDex market m2 status=Open suspended= inPlay= -> Open "
                          u"inPlay=False"_qs});
}

TEST_F(BetDexStockMarketsTest, LivePricesReachAnOpenedMarket)
{
    http.enqueue(kGet, u"/markets/mkt-301"_qs,
                 FakeHttpResponse::json(marketAnswer(R"("status":"Open")")));
    const StockMarketPtr market = vt::await(stock->getMarketAsync(u"mkt-301"_qs, {}));
    ASSERT_TRUE(market);
    // The market is the connection's context object, so Qt drops the connection if the market is
    // destroyed first and the handler cannot run on a dead pointer.
    QObject::connect(stock.get(), &IStock::priceUpdated, market.get(),
                     [&](const StockPriceUpdate& u) { market->apply(u); });
    login("T1");
    vt::await(stock->subscribeMarketsAsync({u"mkt-301"_qs}, {}));
    ASSERT_TRUE(ws.waitForFrames(1));
    ASSERT_TRUE(ws.sendText(uR"({"type":"AuthenticationUpdate"})"_qs));
    // The prices are held back until the client has sent its frames after the authentication
    // answer, so the subscriptions are out before any data comes.
    ASSERT_TRUE(ws.waitForFrames(5));
    ASSERT_TRUE(ws.sendText(
        QString::fromUtf8(vt::readFile(vt::testData(u"betdex/stream/prices.json"_qs)))));
    ASSERT_TRUE(ws.sendText(
        QString::fromUtf8(vt::readFile(vt::testData(u"betdex/stream/status.json"_qs)))));
    // The status was sent after the prices and the socket keeps their order, so once the market
    // reads as suspended the prices have been applied too.
    ASSERT_TRUE(vt::spinUntil([&] { return market->state == StockMarketState::Suspended; }));
    EXPECT_TRUE(market->inPlay);
    const StockRunner* arsenal = market->runner(u"out-1"_qs);
    ASSERT_TRUE(arsenal);
    // "For" liquidity fills side 0, "Against" side 1; a level without liquidity sets nothing.
    EXPECT_EQ(arsenal->book.size(0, dec("2.5")), dec("120.75"));
    EXPECT_EQ(arsenal->book.size(1, dec("2.62")), dec("40"));
    EXPECT_TRUE(market->runner(u"out-2"_qs)->book.isEmpty());
}

TEST_F(BetDexStockMarketsTest, AnAdapterDeletedByAPriceHandlerLeavesItsSocketWhole)
{
    login("T1");
    vt::await(stock->subscribeMarketsAsync({u"mkt-301"_qs}, {}));
    ASSERT_TRUE(ws.waitForFrames(1));
    ASSERT_TRUE(ws.sendText(uR"({"type":"AuthenticationUpdate"})"_qs));
    ASSERT_TRUE(ws.waitForFrames(5));

    // The handler deletes the adapter while its stream client is still inside the web
    // socket's message signal.
    bool priced = false;
    // The handler takes no arguments and has no context object. It destroys the very object whose
    // signal is running, so nothing on the way back up may touch the adapter's members.
    QObject::connect(stock.get(), &IStock::priceUpdated, [&] {
        priced = true;
        stock.reset();
    });
    ASSERT_TRUE(ws.sendText(
        QString::fromUtf8(vt::readFile(vt::testData(u"betdex/stream/prices.json"_qs)))));
    ASSERT_TRUE(vt::spinUntil([&] { return priced; }));
    // The condition never holds, so this just keeps events running for a while, giving anything
    // left over from the deleted adapter a chance to show itself.
    vt::spinUntil([] { return false; }, 50);
    EXPECT_FALSE(stock);
    // Puts a working adapter back into the fixture's member, so what runs after the test body does
    // not meet a null one.
    stock = makeStock(ws.url().toString());
}

} // namespace
