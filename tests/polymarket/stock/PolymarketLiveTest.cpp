/*
 * Exercises the adapter's live side: market, user and sports frames sent from a fake socket server
 * come out as price, order and game signals, which the tests collect and compare. A subscription
 * opens the channels, and with a login the user channel's start also triggers a catch-up over REST
 * that reads trades and resting orders. The adapter has to merge both sources, so that a fill seen
 * twice is raised once and a failed trade is taken back. Time runs on a fake clock, while the
 * event loop is spun for real until an expected signal arrives. Several tests dispose or delete
 * the adapter inside its own signal to prove that it stops there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string_view>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeWebSocketServer.h"
#include "polymarket/stock/PolyLiveMap.h"
#include "polymarket/stock/PolymarketStock.h"
#include "stock/StockLadder.h"
#include "../PolymarketTestAccount.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;
using fakes::FakeWebSocketServer;

namespace {

// A test key and its address's deposit wallet as the login of the adapter tests uses them.
using test::polymarket::kKey;
using test::polymarket::kWallet;
const QString kLiveYes = u"7132104567925221259462638553270691275033272857194253228963"_qs;
const QString kLiveNo = u"5211431950124591551605510604688420996992612748282795467444"_qs;
// The catch-up test below writes this token as a literal "1111" in its frames and expects it back
// as this runner.
const QString kAlpha = u"1111"_qs;
const QString kBeta = u"2222"_qs;

using test::dec;

// The outcome names shape what the adapter does: a Yes/No pair is followed through its YES token
// alone, while two named teams are followed through both tokens. The tick size of 0.01 is what a
// fresh read of the market returns, even after a tick change came over the channel.
QByteArray liveClobMarket(const QString& condition, const QString& firstId, const char* first,
                          const QString& secondId, const char* second)
{
    const QJsonArray tokens{
        QJsonObject{{u"token_id"_qs, firstId}, {u"outcome"_qs, QString::fromLatin1(first)}},
        QJsonObject{{u"token_id"_qs, secondId}, {u"outcome"_qs, QString::fromLatin1(second)}}};
    return QJsonDocument(QJsonObject{{u"condition_id"_qs, condition},
                                     {u"question"_qs, u"Will Alpha beat Beta?"_qs},
                                     {u"minimum_tick_size"_qs, 0.01},
                                     {u"tokens"_qs, tokens}})
        .toJson(QJsonDocument::Compact);
}

// The fields of a price level that the tests compare, with equality defaulted so that whole lists
// can be checked at once, order included.
struct Level {
    QString runner;
    // 0 for a bid (back) level, 1 for an ask (lay) level.
    qint32 side;
    Decimal price;
    Decimal size;
    friend bool operator==(const Level&, const Level&) = default;
};

QList<Level> levelsOf(const StockPriceUpdate& u)
{
    QList<Level> out;
    for (const StockPriceLevel& l : u.levels)
        out.append({l.runnerId, l.side, l.price, l.size});
    return out;
}

// An adapter wired to one HTTP server and one socket server, with its price and order signals
// recorded in arrival order. Tests read `prices` as a running total, while `orders` is cleared
// where a test wants to leave the catch-up behind.
class PolymarketLiveTest : public ::testing::Test {
protected:
    PolymarketLiveTest()
    {
        const QString ws = sockets.url().toString();
        PolymarketStockOptions o;
        const QString base = http.baseUrl().toString();
        o.clobBase = base;
        o.gammaBase = base;
        o.dataBase = base;
        o.relayerBase = base;
        // Joined without a slash, so the server's url has to end in one. The differing paths are
        // how connection() tells the three channels apart.
        o.marketStreamUri = ws + u"ws/market"_qs;
        o.userStreamUri = ws + u"ws/user"_qs;
        o.sportsStreamUri = ws + u"ws"_qs;
        // The adapter's timing follows this clock, so a reconnect happens when a test advances it.
        o.clock = &clock;
        stock = std::make_unique<StockAdapter<PolymarketStock>>(o);
        stock->setSandbox(false);
        // The catalogue path answers with an empty list; the markets' tokens and tick come from
        // the per-market paths below.
        http.on(u"GET"_qs, u"/markets"_qs,
                [](const FakeHttpRequest&) { return FakeHttpResponse::json("[]"); });
        http.on(u"GET"_qs, u"/markets/0xc1"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(
                liveClobMarket(u"0xc1"_qs, kLiveYes, "Yes", kLiveNo, "No"));
        });
        http.on(u"GET"_qs, u"/markets/0xc2"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(
                liveClobMarket(u"0xc2"_qs, kAlpha, "Alpha", kBeta, "Beta"));
        });
        // Connected before any handler a test adds. Qt calls slots in the order they were
        // connected, so an update is recorded here even when a later handler deletes the adapter
        // on the same signal.
        QObject::connect(stock.get(), &PolymarketStock::priceUpdated,
                         [this](const StockPriceUpdate& u) { prices.append(u); });
        QObject::connect(stock.get(), &PolymarketStock::orderUpdated,
                         [this](const StockOrderUpdate& u) { orders.append(u); });
    }
    ~PolymarketLiveTest() override
    {
        // The recording lists are declared after the adapter and would be destroyed before it.
        // Resetting it here ends its signals while the lists, the servers and the clock still
        // exist; the clock then settles what is left.
        stock.reset();
        clock.settle();
    }

    /// The latest connection that asked for `path`, once it is there; -1 when none came.
    int connection(const QString& path) const { return sockets.latestConnection(path); }

    // A failed ASSERT in here returns from this helper alone; the calling test goes on.
    void send(int c, const char* frame)
    {
        ASSERT_TRUE(sockets.sendText(c, QString::fromUtf8(frame)));
    }

    /// Logs in with a session key for kWallet.
    void logIn()
    {
        // Credentials come first, since the login derives the order book's key from them. Callers
        // wrap this in ASSERT_NO_FATAL_FAILURE, because a fatal failure would otherwise not stop
        // their test.
        stock->setCredentials(u"session"_qs, kKey, kWallet);
        http.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs,
                     FakeHttpResponse::json(
                         R"({"apiKey":"key-1","secret":"c2VjcmV0","passphrase":"pp-1"})"));
        ASSERT_TRUE(test::await(stock->loginAsync({})));
    }

    /// Subscribes the market and waits until the user channel opened and its catch-up read
    /// the trades; the channel's connection, or -1.
    int subscribeAndCatchUp(const QString& marketId)
    {
        test::await(stock->subscribeMarketsAsync({marketId}, {}));
        const int user = connection(u"/ws/user"_qs);
        EXPECT_TRUE(test::spinUntil([&] {
            return std::any_of(http.requests().begin(), http.requests().end(),
                               [](const FakeHttpRequest& r) { return r.path == u"/data/trades"; });
        }));
        // The request has arrived, but its answer may still be on the way. The predicate never
        // holds, so the event loop runs for the full wait and the adapter can finish the catch-up.
        test::spinUntil([] { return false; }, 50);
        return user;
    }

    /// Waits until `count` price updates arrived, and a little longer for strays.
    void waitPrices(qsizetype count)
    {
        // `count` is the total since the test began, not the number of new updates. The extra spin
        // lets an unwanted update arrive, and the exact comparison then fails on it.
        ASSERT_TRUE(test::spinUntil([&] { return prices.size() >= count; }));
        test::spinUntil([] { return false; }, 30);
        ASSERT_EQ(prices.size(), count);
    }

    // The clock and the servers are declared before the adapter, which holds a pointer to the one
    // and connections to the others.
    FakeClock clock;
    FakeHttpServer http;
    FakeWebSocketServer sockets;
    std::unique_ptr<PolymarketStock> stock;
    QList<StockPriceUpdate> prices;
    QList<StockOrderUpdate> orders;
};

TEST_F(PolymarketLiveTest, BooksBecomeSnapshotsAndChangesInOdds)
{
    // Empty credentials suffice: market data needs no login.
    stock->setCredentials({}, {}, {});
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs}, {}));
    const int market = connection(u"/ws/market"_qs);
    ASSERT_GE(market, 0);
    ASSERT_TRUE(sockets.waitForFrames(1));
    // The NO token is left out of the subscription: a Yes/No market is followed through its YES
    // token.
    EXPECT_EQ(sockets.frames(market).first(),
              u"{\"assets_ids\":[\""_qs + kLiveYes +
                  u"\"],\"type\":\"market\",\"custom_feature_enabled\":true}"_qs);

    const QByteArray book =
        R"({"event_type":"book","market":"0xc1","asset_id":")" + kLiveYes.toUtf8() +
        R"(","timestamp":"1700000000123","bids":[{"price":"0.45","size":"100"},)"
        R"({"price":"0.44","size":"50"},{"price":"0.30","size":"0"}],)"
        R"("asks":[{"price":"0.47","size":"80"},{"price":"1","size":"5"}]})";
    send(market, book.constData());
    waitPrices(1);
    const StockPriceUpdate& snapshot = prices[0];
    EXPECT_EQ(snapshot.marketId, u"0xc1"_qs);
    EXPECT_TRUE(snapshot.isSnapshot);
    EXPECT_EQ(snapshot.publishedAt, QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    // Bids 0.44 x 50 and 0.45 x 100 become 22 at 1 / 0.44 and 45 at 1 / 0.45, and the ask 0.47 x
    // 80 becomes 37.60 at 1 / 0.47. The bid without size and the ask at price 1 drop out. Within a
    // side the highest odds come first.
    EXPECT_EQ(levelsOf(snapshot), QList<Level>({{kLiveYes, 0, dec("2.272727"), dec("22.00")},
                                                {kLiveYes, 0, dec("2.222222"), dec("45.00")},
                                                {kLiveYes, 1, dec("2.127660"), dec("37.60")}}));

    // Changes: removal raises size 0; "buy" in any case is the bid side; a token never
    // subscribed is skipped.
    const QByteArray change =
        R"({"event_type":"price_change","market":"0xc1","timestamp":0,"price_changes":[)"
        R"({"asset_id":")" +
        kLiveYes.toUtf8() +
        R"(","price":"0.45","size":"0","side":"BUY"},)"
        R"({"asset_id":"999","price":"0.5","size":"1","side":"BUY"},)"
        R"({"asset_id":")" +
        kLiveYes.toUtf8() +
        R"(","price":"0.40","size":"10","side":"buy"},)"
        R"({"asset_id":")" +
        kLiveYes.toUtf8() + R"(","price":"0.50","size":"20","side":"sell"}]})";
    send(market, change.constData());
    waitPrices(2);
    EXPECT_FALSE(prices[1].isSnapshot);
    // A timestamp of 0 counts as none, so it must not turn into a date in 1970.
    EXPECT_FALSE(prices[1].publishedAt);
    // A removed level is still reported, with size 0, so that a consumer can delete it: 0.45
    // appears as 2.222222. The others are 10 x 0.40 = 4 at 2.5 and 20 x 0.50 = 10 at 2.
    EXPECT_EQ(levelsOf(prices[1]), QList<Level>({{kLiveYes, 0, dec("2.222222"), dec("0")},
                                                 {kLiveYes, 0, dec("2.5"), dec("4.00")},
                                                 {kLiveYes, 1, dec("2"), dec("10.00")}}));

    // The stored book now lacks 0.45; subscribing again replays it without a venue time.
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs}, {}));
    // No waiting is needed: the replay has been raised by the time the awaited subscription
    // returns.
    ASSERT_EQ(prices.size(), 3);
    EXPECT_FALSE(prices[2].publishedAt);
    // The first book with the changes applied: 0.45 is gone and 0.40 and 0.50 are added. Both
    // sides run from the highest odds to the lowest, which is by rising share price.
    EXPECT_EQ(levelsOf(prices[2]), QList<Level>({{kLiveYes, 0, dec("2.5"), dec("4.00")},
                                                 {kLiveYes, 0, dec("2.272727"), dec("22.00")},
                                                 {kLiveYes, 1, dec("2.127660"), dec("37.60")},
                                                 {kLiveYes, 1, dec("2"), dec("10.00")}}));

    // A book of a token never subscribed raises nothing; an empty book an empty snapshot.
    send(market, R"({"event_type":"book","market":"0xc1","asset_id":"999","bids":[]})");
    const QByteArray empty =
        R"({"event_type":"book","market":"0xc1","asset_id":")" + kLiveYes.toUtf8() + R"("})";
    send(market, empty.constData());
    // One more than before, although two frames went out. They travel in order on one connection,
    // so once the empty snapshot is here the unknown token's book has been dealt with.
    waitPrices(4);
    EXPECT_TRUE(prices[3].isSnapshot);
    EXPECT_TRUE(prices[3].levels.isEmpty());
}

TEST_F(PolymarketLiveTest, LastTradesTickSizesAndResolutions)
{
    stock->setCredentials({}, {}, {});
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs, u"0xc2"_qs}, {}));
    const int market = connection(u"/ws/market"_qs);
    ASSERT_GE(market, 0);
    ASSERT_TRUE(sockets.waitForFrames(1));
    // One token for the Yes/No market and two for the team market, in the order in which the
    // markets were subscribed.
    EXPECT_EQ(sockets.frames(market).first(),
              u"{\"assets_ids\":[\""_qs + kLiveYes + u"\",\""_qs + kAlpha + u"\",\""_qs + kBeta +
                  u"\"],\"type\":\"market\",\"custom_feature_enabled\":true}"_qs);

    // A two-outcome market: the other token trades at the other side and 1 - p.
    const QByteArray teams = R"({"event_type":"last_trade_price","market":"0xc2","asset_id":")" +
                             kAlpha.toUtf8() + R"(","price":"0.40","size":"10","side":"BUY"})";
    send(market, teams.constData());
    waitPrices(2);
    ASSERT_TRUE(prices[0].lastTrade && prices[1].lastTrade);
    EXPECT_TRUE(prices[0].levels.isEmpty());
    EXPECT_EQ(prices[0].lastTrade->runnerId, kAlpha);
    EXPECT_EQ(prices[0].lastTrade->side, StockSide::Back);
    EXPECT_EQ(prices[0].lastTrade->price, dec("2.5"));
    // 10 shares x 0.40 is a stake of 4 at odds 2.5. The mirrored trade on the other token is
    // priced at 1 - 0.40 = 0.60, so 10 x 0.60 = 6 at 1 / 0.60 = 1.666667, on the lay side.
    EXPECT_EQ(prices[0].lastTrade->size, dec("4.00"));
    EXPECT_EQ(prices[1].lastTrade->runnerId, kBeta);
    EXPECT_EQ(prices[1].lastTrade->side, StockSide::Lay);
    EXPECT_EQ(prices[1].lastTrade->price, dec("1.666667"));
    EXPECT_EQ(prices[1].lastTrade->size, dec("6.00"));

    // The YES/NO market holds one token: one last trade.
    const QByteArray yesNo = R"({"event_type":"last_trade_price","market":"0xc1","asset_id":")" +
                             kLiveYes.toUtf8() + R"(","price":"0.25","size":"8","side":"SELL"})";
    send(market, yesNo.constData());
    waitPrices(3);
    ASSERT_TRUE(prices[2].lastTrade);
    EXPECT_EQ(prices[2].lastTrade->side, StockSide::Lay);
    // 1 / 0.25 = 4, and 8 shares x 0.25 = 2. SELL maps to the lay side.
    EXPECT_EQ(prices[2].lastTrade->price, dec("4"));
    EXPECT_EQ(prices[2].lastTrade->size, dec("2.00"));

    const QByteArray tick = R"({"event_type":"tick_size_change","market":"0xc1","asset_id":")" +
                            kLiveYes.toUtf8() +
                            R"(","old_tick_size":"0.01","new_tick_size":"0.001"})";
    send(market, tick.constData());
    // Neither this frame nor the next raises anything, as the market was never subscribed. The
    // total of five below proves it: three trades, one tick change, one resolution.
    send(market, R"({"event_type":"tick_size_change","market":"0xzz","new_tick_size":"0.001"})");
    send(market, R"({"event_type":"market_resolved","market":"0xzz"})");
    send(market, R"({"event_type":"market_resolved","market":"0xc1","winning_outcome":"Yes",)"
                 R"("timestamp":1700000000000})");
    waitPrices(5);
    ASSERT_TRUE(prices[3].tickChange && prices[3].tickChange->ladder);
    EXPECT_EQ(prices[3].tickChange->runnerId, kLiveYes);
    // A tick change is no state change. The two share one update type, so a consumer has to look
    // at which optional field is set.
    EXPECT_FALSE(prices[3].state);
    EXPECT_EQ(prices[4].marketId, u"0xc1"_qs);
    // The resolution arrives as a bare state change: no levels, no trade, no tick, just Closed and
    // the venue's time.
    EXPECT_EQ(prices[4].state, StockMarketState::Closed);
    EXPECT_TRUE(prices[4].levels.isEmpty());
    EXPECT_FALSE(prices[4].lastTrade || prices[4].tickChange);
    EXPECT_EQ(prices[4].publishedAt, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
}

TEST_F(PolymarketLiveTest, AnAdapterDisposedByAPriceHandlerRoutesNoMoreOfTheFrame)
{
    stock->setCredentials({}, {}, {});
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs}, {}));
    const int market = connection(u"/ws/market"_qs);
    ASSERT_GE(market, 0);
    ASSERT_TRUE(sockets.waitForFrames(1));

    // Disposing ends the market channel client while it still routes the frame: the second
    // book must not be read from the reader that went with it.
    QObject::connect(stock.get(), &PolymarketStock::priceUpdated, [this] { stock->dispose(); });
    const QByteArray book = R"({"event_type":"book","market":"0xc1","asset_id":")" +
                            kLiveYes.toUtf8() + R"(","bids":[{"price":"0.45","size":"100"}]})";
    // One frame holding two books as a JSON array, so the second is still unread when the handler
    // for the first disposes the adapter.
    const QByteArray frame = '[' + book + ',' + book + ']';
    send(market, frame.constData());
    // Waits a little beyond the first update, which gives a wrongly routed second book the time to
    // show up and fail the count.
    waitPrices(1);
    EXPECT_TRUE(prices[0].isSnapshot);
}

TEST_F(PolymarketLiveTest, AnAdapterDeletedByAPriceHandlerRaisesNoMirroredTrade)
{
    stock->setCredentials({}, {}, {});
    test::await(stock->subscribeMarketsAsync({u"0xc2"_qs}, {}));
    const int market = connection(u"/ws/market"_qs);
    ASSERT_GE(market, 0);
    ASSERT_TRUE(sockets.waitForFrames(1));

    // The first of the two last trades deletes the adapter: the other outcome's trade has
    // nobody to go to.
    QObject::connect(stock.get(), &PolymarketStock::priceUpdated, [this] { stock.reset(); });
    const QByteArray teams = R"({"event_type":"last_trade_price","market":"0xc2","asset_id":")" +
                             kAlpha.toUtf8() + R"(","price":"0.40","size":"10","side":"BUY"})";
    send(market, teams.constData());
    // A trade on this market normally gives two updates, one for each outcome, as the test of last
    // trades shows. Here the second must not follow.
    waitPrices(1);
    EXPECT_FALSE(stock);
    ASSERT_TRUE(prices[0].lastTrade);
    EXPECT_EQ(prices[0].lastTrade->runnerId, kAlpha);
}

TEST_F(PolymarketLiveTest, AnAdapterDeletedByAReplayedSnapshotReplaysNoMore)
{
    stock->setCredentials({}, {}, {});
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs, u"0xc2"_qs}, {}));
    // Subscribing for the first time replays nothing, as no book was held yet. What is counted
    // below therefore comes from the second call.
    ASSERT_TRUE(prices.isEmpty());

    // Subscribing again replays both books; the first one's handler deletes the adapter.
    QObject::connect(stock.get(), &PolymarketStock::priceUpdated, [this] { stock.reset(); });
    // The adapter goes away in the middle of this call, yet the awaited task still has to complete
    // instead of hanging or touching the deleted object.
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs, u"0xc2"_qs}, {}));
    EXPECT_FALSE(stock);
    ASSERT_EQ(prices.size(), 1);
    EXPECT_EQ(prices[0].marketId, u"0xc1"_qs);
}

TEST_F(PolymarketLiveTest, AnAdapterDeletedByAReconciledFillRaisesNoMore)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    // Scripted before the subscription, because the catch-up starts as soon as the user channel is
    // open. Two fills of different orders in one answer give the adapter a second one to hold
    // back.
    http.on(u"GET"_qs, u"/data/trades"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(
            R"({"data":[{"id":"x1","taker_order_id":"o1","market":"0xz9","asset_id":"t9",)"
            R"("side":"BUY","size":"10","price":"0.5","trader_side":"TAKER"},)"
            R"({"id":"x2","taker_order_id":"o2","market":"0xz9","asset_id":"t9",)"
            R"("side":"BUY","size":"20","price":"0.5","trader_side":"TAKER"}],)"
            R"("next_cursor":"LTE="})");
    });

    // The user channel's subscription reconciles the own fills; the first one's handler
    // deletes the adapter, so the second has nobody to go to.
    QObject::connect(stock.get(), &PolymarketStock::orderUpdated, [this] { stock.reset(); });
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs}, {}));
    // The fills come from a read that the subscription does not wait for, so the test spins until
    // the handler has deleted the adapter and then gives a second update time to appear.
    ASSERT_TRUE(test::spinUntil([&] { return !stock; }));
    test::spinUntil([] { return false; }, 50);
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].id, u"o1"_qs);
}

TEST_F(PolymarketLiveTest, OwnOrdersAndTradesFromTheUserChannel)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    // The subscription's catch-up reads no trade and no resting order: what the channel tells
    // afterwards carries the figures known.
    http.on(u"GET"_qs, u"/data/trades"_qs,
            [](const FakeHttpRequest&) { return FakeHttpResponse::json(R"({"data":[]})"); });
    http.on(u"GET"_qs, u"/data/orders"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})");
    });
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs}, {}));
    const int user = connection(u"/ws/user"_qs);
    ASSERT_GE(user, 0);
    ASSERT_TRUE(test::spinUntil([&] { return !sockets.frames(user).isEmpty(); }));
    // The first frame on the user channel signs in with the key, secret and passphrase derived at
    // login.
    EXPECT_EQ(
        sockets.frames(user).first(),
        uR"({"auth":{"apiKey":"key-1","secret":"c2VjcmV0","passphrase":"pp-1"},"type":"user"})"_qs);
    // The subscription reconciles the own state over REST.
    ASSERT_TRUE(test::spinUntil([&] {
        for (const auto& r : http.requests())
            if (r.path == u"/data/trades")
                return true;
        return false;
    }));
    test::spinUntil([] { return false; }, 50);
    // Drops whatever the catch-up raised, so that the indexes below start at the first frame sent
    // from here.
    orders.clear();

    // Partly matched on a market without legs: stored as resting, amounts in money.
    send(user, R"({"event_type":"order","id":"o1","market":"0xz9","asset_id":"t9","side":"BUY",)"
               R"("price":"0.25","original_size":"100","size_matched":"40","type":"UPDATE"})");
    // The NO token of a known YES/NO market shows on the YES runner, side turned, at 1 - p.
    const QByteArray no = R"({"event_type":"order","id":"o2","market":"0xc1","asset_id":")" +
                          kLiveNo.toUtf8() +
                          R"(","side":"BUY","price":"0.25","original_size":"100",)"
                          R"("size_matched":"40","type":"PLACEMENT"})";
    send(user, no.constData());
    ASSERT_TRUE(test::spinUntil([&] { return orders.size() == 2; }));
    EXPECT_EQ(orders[0].runnerId, u"t9"_qs);
    EXPECT_EQ(orders[0].status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(orders[0].side, StockSide::Back);
    // 0.25 a share is odds of 4. The order is 100 x 0.25 = 25, and the 60 shares left are 15.
    EXPECT_EQ(orders[0].price, dec("4"));
    EXPECT_EQ(orders[0].size, dec("25.00"));
    EXPECT_EQ(orders[0].remaining, dec("15.00"));
    // Buying NO at 0.25 is laying YES at 0.75: odds 1 / 0.75 = 1.333333, size 100 x 0.75 = 75, and
    // 60 x 0.75 = 45 remaining.
    EXPECT_EQ(orders[1].runnerId, kLiveYes);
    EXPECT_EQ(orders[1].side, StockSide::Lay);
    EXPECT_EQ(orders[1].price, dec("1.333333"));
    EXPECT_EQ(orders[1].size, dec("75.00"));
    EXPECT_EQ(orders[1].remaining, dec("45.00"));
    // An order partly matched still rests, so it stays among the known orders. The fill below
    // takes its size and remaining amount from there.
    EXPECT_TRUE(stock->knownOrders().contains(u"o1"_qs));

    // A fill of the resting order keeps its figures; the same trade seen again at a later
    // status is the same fill. As maker of two orders: 40 shares at (30 x 0.40 + 10 x 0.44)
    // / 40 = 0.41.
    const char* trade =
        R"({"event_type":"trade","id":"x1","market":"0xz9","asset_id":"t8","side":"SELL",)"
        R"("price":"0.60","size":"40","status":"%1","taker_order_id":"ot","match_time":"60",)"
        R"("maker_orders":[{"order_id":"o1","maker_address":"0x70997970c51812dc3a010c7d01b50e0d17dc79c8",)"
        R"("matched_amount":"30","price":"0.40","asset_id":"t9","side":"BUY"},)"
        R"({"order_id":"o7","maker_address":"0xsomeoneelse","matched_amount":"99","price":"0.9"},)"
        R"({"order_id":"o1","maker_address":"0x70997970C51812DC3A010C7D01B50E0D17DC79C8",)"
        R"("matched_amount":"10","price":"0.44","asset_id":"t9","side":"BUY"}]})";
    ASSERT_TRUE(sockets.sendText(user, QString::fromUtf8(trade).arg(u"MATCHED"_qs)));
    // The same frame under a later status. It carries trade id x1 again and so must not add a
    // second fill.
    ASSERT_TRUE(sockets.sendText(user, QString::fromUtf8(trade).arg(u"CONFIRMED"_qs)));
    // Cancelled in any letter case leaves the resting map.
    send(user,
         R"({"event_type":"order","id":"o1","market":"0xz9","asset_id":"t9","side":"BUY",)"
         R"("price":"0.25","original_size":"100","size_matched":"40","type":"Cancellation"})");
    // Two orders from before, one fill and one cancellation. The spin that follows would reveal a
    // second fill from the repeated trade.
    ASSERT_TRUE(test::spinUntil([&] { return orders.size() == 4; }));
    test::spinUntil([] { return false; }, 50);
    ASSERT_EQ(orders.size(), 4);
    const StockOrderUpdate& fill = orders[2];
    EXPECT_EQ(fill.id, u"o1"_qs);
    EXPECT_EQ(fill.runnerId, u"t9"_qs);
    EXPECT_EQ(fill.status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(fill.size, dec("25.00"));
    EXPECT_EQ(fill.remaining, dec("15.00"));
    ASSERT_EQ(fill.fills.size(), 1);
    EXPECT_EQ(fill.fills[0].id, u"x1"_qs);
    EXPECT_TRUE(fill.fills[0].isMaker);
    EXPECT_EQ(fill.fills[0].side, StockSide::Back);
    EXPECT_EQ(fill.fills[0].price, dec("2.439024"));
    // 40 shares x 0.41 = 16.40. The entry of another maker (99 at 0.9) takes no part in the sum or
    // the average.
    EXPECT_EQ(fill.fills[0].size, dec("16.40"));
    EXPECT_EQ(fill.fills[0].fee, dec("0"));
    // match_time is in seconds since the epoch, so "60" is one minute past midnight on 1 January
    // 1970.
    EXPECT_EQ(fill.fills[0].time, QDateTime(QDate(1970, 1, 1), QTime(0, 1), Qt::UTC));
    EXPECT_EQ(orders[3].status, StockOrderStatus::Cancelled);
    EXPECT_FALSE(stock->knownOrders().contains(u"o1"_qs));

    // A taker fill of an order that is not resting: matched, at the fill's figures.
    send(user, R"({"event_type":"trade","id":"x2","market":"0xz9","asset_id":"t9","side":"BUY",)"
               R"("price":"0.50","size":"10","status":"MATCHED","taker_order_id":"o5"})");
    ASSERT_TRUE(test::spinUntil([&] { return orders.size() == 5; }));
    EXPECT_EQ(orders[4].id, u"o5"_qs);
    EXPECT_EQ(orders[4].status, StockOrderStatus::Matched);
    // The order is unknown to the adapter, so the figures come from the trade: 10 shares at 0.50
    // are a size of 5 at odds 2 with nothing remaining.
    EXPECT_EQ(orders[4].price, dec("2"));
    EXPECT_EQ(orders[4].size, dec("5.00"));
    EXPECT_EQ(orders[4].remaining, dec("0"));
    ASSERT_EQ(orders[4].fills.size(), 1);
    EXPECT_FALSE(orders[4].fills[0].isMaker);
}

// Clicks on a market the window follows go straight to the order: its terms were read once
// and the market channel carries every change of its tick. They are read again after a
// refusal and while the channel is down, when a change may have passed unseen.
TEST_F(PolymarketLiveTest, OrdersOnAFollowedMarketReadItsTermsOnlyWhenTheyMayHaveChanged)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    http.on(u"POST"_qs, u"/order"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"success":true,"orderID":"0xo1","status":"live",)"
                                      R"("makingAmount":"0","takingAmount":"0"})");
    });
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs}, {}));
    const int market = connection(u"/ws/market"_qs);
    ASSERT_GE(market, 0);
    ASSERT_TRUE(test::spinUntil([&] { return !sockets.frames(market).isEmpty(); }));
    // A running total. The loop compares it before and after each click, so reads made by the
    // subscription itself do not count against a step.
    const auto reads = [&] {
        return std::count_if(http.requests().begin(), http.requests().end(),
                             [](const FakeHttpRequest& r) { return r.path == u"/markets/0xc1"; });
    };
    // Backs 10 at odds 2.9 (p 0.3448): the tick decides the price signed.
    const auto back = [&] {
        StockOrderRequest request;
        request.marketId = u"0xc1"_qs;
        request.runnerId = kLiveYes;
        request.side = StockSide::Back;
        request.price = dec("2.9");
        request.size = dec("10");
        return test::await(stock->placeOrderAsync(request, {}));
    };
    // The steps build on each other: a later one relies on the terms an earlier one left behind,
    // so they cannot be reordered or run alone.
    struct Step {
        const char* name;
        // What happens ahead of the click; an empty function when nothing does, which the loop
        // tests for.
        std::function<void()> before;
        qsizetype reads;        // reads of the market this click makes
        const char* price;      // the odds of the order, or null when refused
    };
    // 1 / 2.9 is about 0.3448. With a tick of 0.01 that is signed as 0.34, odds 2.941176; with
    // 0.001 it is 0.345, odds 2.898551. The odds on the order therefore tell which tick was used.
    const Step steps[] = {
        {"the first order reads the market", {}, 1, "2.941176"},
        {"the next goes straight to the order", {}, 0, "2.941176"},
        {"a tick change from the channel is signed with",
         [&] {
             const QByteArray tick =
                 R"({"event_type":"tick_size_change","market":"0xc1","asset_id":")" +
                 kLiveYes.toUtf8() + R"(","old_tick_size":"0.01","new_tick_size":"0.001"})";
             const qsizetype before = prices.size();
             send(market, tick.constData());
             // Waiting for the price update ensures that the adapter has taken in the new tick
             // before the order is placed.
             ASSERT_TRUE(test::spinUntil([&] { return prices.size() > before; }));
         },
         0, "2.898551"},
        {"a refused order",
         [&] {
             // The queued answer serves a single request; later orders get the standing success
             // answer again. The refused click reads nothing itself, it makes the following one
             // read the market. That read returns the server's tick of 0.01, so the odds go back
             // to 2.941176.
             http.enqueue(u"POST"_qs, u"/order"_qs,
                          FakeHttpResponse::json(
                              R"({"success":false,"errorMsg":"invalid tick size"})"));
         },
         0, nullptr},
        {"has the next read the market again", {}, 1, "2.941176"},
        {"which is kept again", {}, 0, "2.941176"},
        {"a channel that dropped and came back has the next read it",
         [&] {
             const int before = sockets.connectionCount();
             sockets.dropAll();
             // The adapter has to notice the drop before the clock moves, or the advance could
             // pass before the reconnect is scheduled. The link must then be up again, since while
             // it is down each order would read the terms anyway.
             ASSERT_TRUE(test::spinUntil([&] { return stock->link() != StockLink::Up; }));
             clock.advance(1'000);
             ASSERT_TRUE(sockets.waitForConnections(before + 1));
             ASSERT_TRUE(test::spinUntil([&] { return stock->link() == StockLink::Up; }));
         },
         1, "2.941176"},
        {"and keeps it again", {}, 0, "2.941176"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.before) {
            // An ASSERT inside the lambda returns from the lambda alone; this macro carries the
            // failure on and stops the test.
            ASSERT_NO_FATAL_FAILURE(step.before());
        }
        const qsizetype before = reads();
        const StockOrderPtr order = back();
        // A refusal by the venue also yields an order, with status Failed, and not a null pointer
        // or an exception.
        ASSERT_TRUE(order);
        EXPECT_EQ(reads() - before, step.reads);
        if (step.price) {
            EXPECT_EQ(order->status, StockOrderStatus::Unmatched) << order->error.toStdString();
            EXPECT_EQ(order->price, dec(step.price));
        } else {
            EXPECT_EQ(order->status, StockOrderStatus::Failed);
        }
    }
}

TEST_F(PolymarketLiveTest, ANoTokenTradeIsOneFillOnTheYesRunner)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    // The catch-up reads x5 at once; x6 only from its second read on.
    int reads = 0;
    // x5 and x6 take opposite routes: x5 is first seen in the catch-up and then live, x6 live and
    // then in a later catch-up. Each has to be recognised by its trade id, whichever source told
    // it first.
    const QByteArray x5 = R"({"id":"x5","taker_order_id":"o5","market":"0xc1","asset_id":")" +
                          kLiveNo.toUtf8() +
                          R"(","side":"BUY","size":"10","price":"0.30","status":"MATCHED",)"
                          R"("outcome":"No","trader_side":"TAKER"})";
    const QByteArray x6 = R"({"id":"x6","taker_order_id":"o6","market":"0xc1","asset_id":")" +
                          kLiveNo.toUtf8() +
                          R"(","side":"SELL","size":"20","price":"0.40","status":"MINED",)"
                          R"("outcome":"No","trader_side":"TAKER"})";
    http.on(u"GET"_qs, u"/data/trades"_qs, [&](const FakeHttpRequest&) {
        ++reads;
        // The first read returns x5 alone; from the second on both trades are listed, so the later
        // catch-up repeats what is known by then.
        return FakeHttpResponse::json("{\"data\":[" + (reads == 1 ? x5 : x5 + "," + x6) +
                                      "],\"next_cursor\":\"LTE=\"}");
    });
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs}, {}));
    const int user = connection(u"/ws/user"_qs);
    ASSERT_GE(user, 0);
    ASSERT_TRUE(test::spinUntil([&] { return orders.size() == 1; }));

    // x5 from the catch-up first, then live: one fill. x6 live first, then from a catch-up:
    // one fill. Both show on the YES runner as the NO side turned: a NO buy at 0.30 is a
    // YES lay at 1 / 0.70, a NO sell at 0.40 a YES back at 1 / 0.60.
    const QByteArray live5 = R"({"event_type":"trade","id":"x5","market":"0xc1","asset_id":")" +
                             kLiveNo.toUtf8() +
                             R"(","side":"BUY","price":"0.30","size":"10","status":"CONFIRMED",)"
                             R"("taker_order_id":"o5"})";
    const QByteArray live6 = R"({"event_type":"trade","id":"x6","market":"0xc1","asset_id":")" +
                             kLiveNo.toUtf8() +
                             R"(","side":"SELL","price":"0.40","size":"20","status":"MATCHED",)"
                             R"("taker_order_id":"o6"})";
    send(user, live5.constData());
    send(user, live6.constData());
    // Two frames went out but only x6 adds an update, since x5 was raised by the catch-up.
    ASSERT_TRUE(test::spinUntil([&] { return orders.size() == 2; }));
    // A second catch-up, which finds both trades in the venue's list and must raise neither again.
    test::await(stock->reconcileOwnStateAsync());
    test::spinUntil([] { return false; }, 50);

    QList<StockOrderUpdate> fills;
    // A catch-up may also raise updates that carry no fill; those are left out of the count.
    for (const StockOrderUpdate& u : orders)
        if (!u.fills.isEmpty())
            fills.append(u);
    ASSERT_EQ(fills.size(), 2);
    struct Expected {
        const char* trade;
        StockSide side;
        const char* price;
        const char* size;
    };
    // x5 is 10 shares at 1 - 0.30 = 0.70, a size of 7 at 1 / 0.70. x6 is 20 shares at 1 - 0.40 =
    // 0.60, a size of 12 at 1 / 0.60.
    const Expected expected[] = {{"x5", StockSide::Lay, "1.428571", "7.00"},
                                 {"x6", StockSide::Back, "1.666667", "12.00"}};
    for (qsizetype i = 0; i < fills.size(); ++i) {
        SCOPED_TRACE(expected[i].trade);
        EXPECT_EQ(fills[i].runnerId, kLiveYes);
        ASSERT_EQ(fills[i].fills.size(), 1);
        EXPECT_EQ(fills[i].fills[0].id, QString::fromLatin1(expected[i].trade));
        EXPECT_EQ(fills[i].fills[0].side, expected[i].side);
        EXPECT_EQ(fills[i].fills[0].price, dec(expected[i].price));
        EXPECT_EQ(fills[i].fills[0].size, dec(expected[i].size));
    }
}

TEST_F(PolymarketLiveTest, FailedTradesRaiseNoFill)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    http.on(u"GET"_qs, u"/data/trades"_qs,
            [](const FakeHttpRequest&) { return FakeHttpResponse::json(R"({"data":[]})"); });
    // The venue's view of o7 after its trade failed: nothing matched.
    http.on(u"GET"_qs, u"/data/order/o7"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(
            R"({"id":"o7","status":"LIVE","market":"0xz9","asset_id":"t9","side":"BUY",)"
            R"("price":"0.50","original_size":"10","size_matched":"0"})");
    });
    // Lets the subscription's own catch-up pass first, so that no late update of it lands among
    // those counted below.
    const int user = subscribeAndCatchUp(u"0xc1"_qs);
    ASSERT_GE(user, 0);
    orders.clear();
    const auto trade = [](const char* id, const char* order, const char* status) {
        return QString::fromUtf8(
                   R"({"event_type":"trade","id":"%1","market":"0xz9","asset_id":"t9",)"
                   R"("side":"BUY","price":"0.50","size":"10","status":"%3",)"
                   R"("taker_order_id":"%2"})")
            .arg(QString::fromLatin1(id), QString::fromLatin1(order), QString::fromLatin1(status));
    };
    const auto reads = [this](const QString& path) {
        return std::count_if(http.requests().begin(), http.requests().end(),
                             [&](const FakeHttpRequest& r) { return r.path == path; });
    };
    // Starts capturing here, so the log comparison at the end covers the failed trades alone.
    ScopedLogCapture log;

    // Failed first, matched after (out of order): no fill at all, nothing read.
    ASSERT_TRUE(sockets.sendText(user, trade("x8", "o8", "FAILED")));
    // The failure that came first has to be remembered by trade id, or this late match would raise
    // a fill that no later message takes back.
    ASSERT_TRUE(sockets.sendText(user, trade("x8", "o8", "MATCHED")));
    // Matched first: its fill; failed after: no second fill, the order is read again.
    ASSERT_TRUE(sockets.sendText(user, trade("x7", "o7", "MATCHED")));
    // Lower case on purpose of the check: a status has to be recognised in any letter case.
    ASSERT_TRUE(sockets.sendText(user, trade("x7", "o7", "failed")));
    // Four frames, two updates: the fill of x7 and the order as read again. Nothing may come from
    // x8.
    ASSERT_TRUE(test::spinUntil([&] { return orders.size() == 2; }));
    test::spinUntil([] { return false; }, 50);
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0].id, u"o7"_qs);
    ASSERT_EQ(orders[0].fills.size(), 1);
    EXPECT_EQ(orders[0].fills[0].id, u"x7"_qs);
    // The venue's matched size: none of the 10 shares at 0.50.
    EXPECT_EQ(orders[1].id, u"o7"_qs);
    EXPECT_TRUE(orders[1].fills.isEmpty());
    EXPECT_EQ(orders[1].status, StockOrderStatus::Unmatched);
    // 10 shares at 0.50 are 5, and with nothing matched the whole size remains. These figures come
    // from the scripted order read and replace those the fill had given.
    EXPECT_EQ(orders[1].size, dec("5.00"));
    EXPECT_EQ(orders[1].remaining, dec("5.00"));
    EXPECT_EQ(orders[1].matched, Decimal());
    // That update takes the fill back; x8 was never raised, so nothing takes it back.
    EXPECT_EQ(orders[1].withdrawn, QStringList{u"x7"_qs});
    EXPECT_TRUE(orders[0].withdrawn.isEmpty());
    EXPECT_TRUE(stock->knownOrders().contains(u"o7"_qs));
    EXPECT_EQ(reads(u"/data/order/o7"_qs), 1);
    // No fill of x8 was ever raised, so its order has nothing to correct and is not read.
    EXPECT_EQ(reads(u"/data/order/o8"_qs), 0);
    EXPECT_EQ(log->messages(LogLevel::Warn).filter(u"failed after its fill was raised"_qs),
              (QStringList{u"ACT UserTrade id=x7 order=o7 failed after its fill was raised: "
                           u"reading the order again"_qs}));
}

TEST_F(PolymarketLiveTest, AFailedTradeNeverHeardMatchedReadsTheOrderWhoseFiguresCountedIt)
{
    struct Case {
        const char* order;
        const char* matched; ///< shares of 10 the order's message counted
        const char* type;    ///< the order message's type
        bool read;           ///< the failure makes the adapter read the order again
    };
    // What decides is whether the order's last message counted a match, not whether the order
    // still rests. o5 and o6 have left the resting orders and are read all the same.
    const Case cases[] = {
        // The order's message counted the match, the trade's message never came.
        {"o3", "4", "UPDATE", true},
        // Matched in full, or cancelled after a part matched: no longer resting, yet its
        // figures counted the match.
        {"o5", "10", "UPDATE", true},
        {"o6", "4", "CANCELLATION", true},
        // The order's figures counted nothing: they stand as told.
        {"o4", "0", "UPDATE", false},
        {"o9", "0", "CANCELLATION", false},
    };
    ASSERT_NO_FATAL_FAILURE(logIn());
    http.on(u"GET"_qs, u"/data/trades"_qs,
            [](const FakeHttpRequest&) { return FakeHttpResponse::json(R"({"data":[]})"); });
    const int user = subscribeAndCatchUp(u"0xc1"_qs);
    ASSERT_GE(user, 0);
    const auto reads = [this](const QString& path) {
        return std::count_if(http.requests().begin(), http.requests().end(),
                             [&](const FakeHttpRequest& r) { return r.path == path; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const QString id = QString::fromLatin1(c.order);
        const bool cancelled = std::string_view(c.type) == "CANCELLATION";
        // The venue's view after the trade failed: nothing matched, all 10 shares rest (or
        // were cancelled).
        http.on(u"GET"_qs, u"/data/order/"_qs + id, [c, cancelled](const FakeHttpRequest&) {
            return FakeHttpResponse::json(
                QByteArray(R"({"id":")") + c.order + R"(","status":")" +
                (cancelled ? "CANCELED" : "LIVE") +
                R"(","market":"0xz9","asset_id":"t9","side":"BUY","price":"0.50",)"
                R"("original_size":"10","size_matched":"0"})");
        });
        ASSERT_TRUE(sockets.sendText(
            user, QString::fromUtf8(R"({"event_type":"order","id":"%1","market":"0xz9",)"
                                    R"("asset_id":"t9","side":"BUY","price":"0.50",)"
                                    R"("original_size":"10","size_matched":"%2","type":"%3"})")
                      .arg(id, QString::fromLatin1(c.matched), QString::fromLatin1(c.type))));
        // Waits for the order message to be handled before the failure is sent, because the
        // adapter judges the failure by the figures that message left.
        ASSERT_TRUE(test::spinUntil([&] {
            return std::any_of(orders.cbegin(), orders.cend(),
                               [&](const StockOrderUpdate& u) { return u.id == id; });
        }));
        orders.clear();
        const QString tradeId = u"x-"_qs + id;
        ASSERT_TRUE(sockets.sendText(
            user, QString::fromUtf8(R"({"event_type":"trade","id":"%1","market":"0xz9",)"
                                    R"("asset_id":"t9","side":"BUY","price":"0.50","size":"4",)"
                                    R"("status":"FAILED","taker_order_id":"%2"})")
                      .arg(tradeId, id)));
        if (c.read) {
            // Where no read is expected there is no signal to wait for; the fixed spin below then
            // gives an unwanted one time to appear.
            ASSERT_TRUE(test::spinUntil([&] { return !orders.isEmpty(); }));
        }
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(reads(u"/data/order/"_qs + id), c.read ? 1 : 0);
        if (!c.read) {
            EXPECT_TRUE(orders.isEmpty());
            continue;
        }
        // One update with the venue's figures, no fill; the trade id it names was never
        // raised, so a consumer that never showed it has nothing to take back.
        ASSERT_EQ(orders.size(), 1);
        EXPECT_EQ(orders[0].id, id);
        EXPECT_TRUE(orders[0].fills.isEmpty());
        EXPECT_EQ(orders[0].status,
                  cancelled ? StockOrderStatus::Cancelled : StockOrderStatus::Unmatched);
        // A cancelled order has nothing remaining, although none of its 10 shares matched. A live
        // one keeps 10 x 0.50 = 5.
        EXPECT_EQ(orders[0].remaining, cancelled ? Decimal() : dec("5.00"));
        EXPECT_EQ(orders[0].matched, Decimal());
        EXPECT_EQ(orders[0].withdrawn, QStringList{tradeId});
        // An order that proves unmatched after all is resting again, also o5, which had counted as
        // fully matched. A cancelled one stays out.
        EXPECT_EQ(stock->knownOrders().contains(id), !cancelled);
        // Told again, nothing more.
        ASSERT_TRUE(sockets.sendText(
            user, QString::fromUtf8(R"({"event_type":"trade","id":"%1","market":"0xz9",)"
                                    R"("asset_id":"t9","side":"BUY","price":"0.50","size":"4",)"
                                    R"("status":"FAILED","taker_order_id":"%2"})")
                      .arg(tradeId, id)));
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(orders.size(), 1);
        // The repeated failure neither reads the order again nor raises an update, so handling it
        // once has to be remembered.
        EXPECT_EQ(reads(u"/data/order/"_qs + id), 1);
    }
}

TEST_F(PolymarketLiveTest, TheCatchUpTellsTheEndOfAnOrderThatLeftTheBookWhileTheChannelWasDown)
{
    struct Case {
        const char* order;
        // A JSON fragment that the handler places straight after "status":, which is why it starts
        // with the bare status value and goes on with a second field.
        const char* read; ///< the venue's status and matched shares of the order (of 10)
        bool openRead;    ///< the catch-up's read of the resting orders succeeds
        // Empty when no update may come and the order has to stay among the known ones.
        std::optional<StockOrderStatus> told; ///< the order's update after the catch-up
    };
    const Case cases[] = {
        {"o3", R"("CANCELED","size_matched":"4")", true, StockOrderStatus::Cancelled},
        {"o4", R"("MATCHED","size_matched":"10")", true, StockOrderStatus::Matched},
        // A failed read of the resting orders says nothing of the ones it does not list.
        {"o5", R"("CANCELED","size_matched":"0")", false, std::nullopt},
    };
    ASSERT_NO_FATAL_FAILURE(logIn());
    http.on(u"GET"_qs, u"/data/trades"_qs,
            [](const FakeHttpRequest&) { return FakeHttpResponse::json(R"({"data":[]})"); });
    // Shared with the handler by reference, so each case can switch the list read between success
    // and 503 without scripting the path again. It starts as true for the subscription's own
    // catch-up.
    bool openRead = true;
    http.on(u"GET"_qs, u"/data/orders"_qs, [&openRead](const FakeHttpRequest&) {
        return openRead ? FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})")
                        : FakeHttpResponse::text(QByteArray(), 503);
    });
    test::await(stock->subscribeMarketsAsync({u"0xc2"_qs}, {}));
    const int user = connection(u"/ws/user"_qs);
    ASSERT_GE(user, 0);
    // The subscription's own catch-up first.
    ASSERT_TRUE(test::spinUntil([&] {
        return std::any_of(http.requests().begin(), http.requests().end(),
                           [](const FakeHttpRequest& r) { return r.path == u"/data/orders"; });
    }));
    test::spinUntil([] { return false; }, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const QString id = QString::fromLatin1(c.order);
        http.on(u"GET"_qs, u"/data/order/"_qs + id, [c](const FakeHttpRequest&) {
            return FakeHttpResponse::json(QByteArray(R"({"id":")") + c.order +
                                          R"(","market":"0xc2","asset_id":"1111","side":"BUY",)"
                                          R"("price":"0.40","original_size":"10","status":)" +
                                          c.read + "}");
        });
        // The order rests, as the channel said; it then leaves the book while the channel is
        // down, and the catch-up after the next subscription no longer lists it.
        ASSERT_TRUE(sockets.sendText(
            user, QString::fromUtf8(R"({"event_type":"order","id":"%1","market":"0xc2",)"
                                    R"("asset_id":"1111","side":"BUY","price":"0.40",)"
                                    R"("original_size":"10","size_matched":"0",)"
                                    R"("type":"PLACEMENT"})")
                      .arg(id)));
        // Once the order is known as resting, the catch-up has something to miss: it compares the
        // known orders with the venue's list.
        ASSERT_TRUE(test::spinUntil([&] { return stock->knownOrders().contains(id); }));
        orders.clear();
        openRead = c.openRead;
        // Calls the catch-up directly instead of dropping the channel. The list is empty, so o3
        // and o4 are read one by one to learn how they ended.
        test::await(stock->reconcileOwnStateAsync());
        test::spinUntil([] { return false; }, 50);
        QList<StockOrderUpdate> told;
        for (const StockOrderUpdate& u : std::as_const(orders))
            if (u.id == id)
                told.append(u);
        if (!c.told) {
            EXPECT_TRUE(told.isEmpty());
            // The 503 leaves the list unknown, not empty. Treating it as empty would end an order
            // that may still rest, so o5 is kept and nothing is told.
            EXPECT_TRUE(stock->knownOrders().contains(id));
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].status, *c.told);
        // The order read names token "1111", which is the first outcome of market 0xc2.
        EXPECT_EQ(told[0].runnerId, kAlpha);
        // Cancelled or matched, the order has ended and leaves the known orders, so a later
        // catch-up has no reason to ask for it.
        EXPECT_FALSE(stock->knownOrders().contains(id));
    }
}

TEST_F(PolymarketLiveTest, WatchedGamesBecomeScores)
{
    stock->setCredentials({}, {}, {});
    QList<StockGameUpdate> games;
    QObject::connect(stock.get(), &PolymarketStock::gameUpdated,
                     [&](const StockGameUpdate& g) { games.append(g); });
    // Both ids are given as strings. The frame carries the first one as a JSON number, which has
    // to match as well.
    test::await(stock->subscribeGamesAsync({u"12345"_qs, u"m-7"_qs}, {}));
    const int sports = connection(u"/ws"_qs);
    ASSERT_GE(sports, 0);
    // Three games in one frame: one watched, one that nobody subscribed to, and one whose gameId
    // is empty and which is found by its metadataGameId. Two updates result.
    send(sports, R"([{"gameId":12345,"leagueAbbreviation":"nfl","homeTeam":"LAC","awayTeam":"BUF",)"
                 R"("score":"10 - 3","period":"Q4","elapsed":"","ended":true,)"
                 R"("finishedTimestamp":"2025-01-26T23:40:00Z","eventState":{"type":"Football"}},)"
                 R"({"gameId":"999","score":"1-0"},)"
                 R"({"gameId":"","metadataGameId":"m-7","score":"2-x","live":true}])");
    ASSERT_TRUE(test::spinUntil([&] { return games.size() == 2; }));
    EXPECT_EQ(games[0].gameId, u"12345"_qs);
    EXPECT_EQ(games[0].league, u"nfl"_qs);
    EXPECT_EQ(games[0].homeName, u"LAC"_qs);
    EXPECT_EQ(games[0].summary, u"10 - 3"_qs);
    EXPECT_EQ(games[0].kindName, u"Football"_qs);
    EXPECT_EQ(games[0].period, u"Q4"_qs);
    // An empty text counts as no value.
    EXPECT_FALSE(games[0].elapsed);
    // The first game carries no "live" field, which reads as not live.
    EXPECT_FALSE(games[0].isLive);
    EXPECT_TRUE(games[0].isFinished);
    // The score text is split at the dash, home side first: "10 - 3" gives 10 and 3, with the
    // blanks ignored.
    EXPECT_EQ(games[0].homeScore, 10);
    EXPECT_EQ(games[0].awayScore, 3);
    EXPECT_EQ(games[0].finishedAt, QDateTime(QDate(2025, 1, 26), QTime(23, 40), Qt::UTC));
    EXPECT_EQ(games[1].gameId, u"m-7"_qs);
    EXPECT_TRUE(games[1].isLive);
    // "2-x" has one readable half, yet neither score is set: a score is taken whole or not at all.
    EXPECT_FALSE(games[1].homeScore || games[1].awayScore);
}

} // namespace
