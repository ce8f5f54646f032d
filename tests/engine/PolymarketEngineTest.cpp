// A limit task on the Polymarket adapter against loopback servers: the engine must find its
// market, its prices and its own fill under one market id, the condition id.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/TestSupport.h"
#include "engine/EngineHost.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/kit/EngineKit.h"
#include "engine/orders/EngineOrder.h"
#include "engine/tasks/EngineTask.h"
#include "engine/workers/EngineWorker.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeWebSocketServer.h"
#include "polymarket/stock/PolymarketStock.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;
using fakes::FakeWebSocketServer;

namespace {

// A session key and its deposit wallet, and the two tokens of condition 0xc1.
const QString kKey = u"0xac0974bec39a17e36ba4a4b4d238ff944bacb478cbed5efcae784d7bf4f2ff80"_s;
const QString kWallet = u"0x70997970C51812dc3A010C7d01b50e0d17dc79C8"_s;
// Token ids are kept as strings, in the JSON as well: they are far too long for a 64-bit integer,
// and a JSON number read as a double would lose digits.
const QString kYes = u"7132104567925221259462638553270691275033272857194253228963"_s;
const QString kNo = u"5211431950124591551605510604688420996992612748282795467444"_s;

// Serves the single-market route. Its keys are in snake case (condition_id), while the listing
// route in SetUp answers in camel case (conditionId), so the two bodies can't be swapped. With a
// tick of 0.01, the price 0.40 that odds 2.5 turn into (1 / 2.5) is a valid one.
QByteArray clobMarket()
{
    const QJsonArray tokens{QJsonObject{{u"token_id"_s, kYes}, {u"outcome"_s, u"Yes"_s}},
                            QJsonObject{{u"token_id"_s, kNo}, {u"outcome"_s, u"No"_s}}};
    return QJsonDocument(QJsonObject{{u"condition_id"_s, u"0xc1"_s},
                                     {u"question"_s, u"Will Alpha beat Beta?"_s},
                                     {u"active"_s, true},
                                     {u"neg_risk"_s, false},
                                     {u"minimum_tick_size"_s, 0.01},
                                     {u"tokens"_s, tokens}})
        .toJson(QJsonDocument::Compact);
}

// SetUp leaves a logged-in adapter but no host: each test creates its own with newHost(), after it
// has set up the answers it wants for the placement. GoogleTest builds a fresh fixture for each
// test, so servers, store and recorded requests start empty.
class PolymarketEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        http.on(u"GET"_s, u"/markets/0xc1"_s,
                [](const FakeHttpRequest&) { return FakeHttpResponse::json(clobMarket()); });
        http.on(u"GET"_s, u"/markets"_s, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(
                R"([{"conditionId":"0xc1","events":[{"id":"e1","title":"Alpha vs Beta"}]}])");
        });
        // Trades and orders are empty by default, so a catch-up finds nothing to book. A test that
        // wants something found there queues its own page with enqueue.
        http.on(u"GET"_s, u"/data/trades"_s, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})");
        });
        http.on(u"GET"_s, u"/data/orders"_s, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})");
        });
        // This answer has no makingAmount or takingAmount, so the order starts out unmatched and a
        // fill has to come from elsewhere, as it does over the user channel in the first test.
        http.on(u"POST"_s, u"/order"_s, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"success":true,"orderID":"0xe","status":"live"})");
        });
        stock = loggedIn();
        ASSERT_NE(stock, nullptr);
    }

    /// A new adapter on the loopback servers, logged in with the session key.
    std::shared_ptr<PolymarketStock> loggedIn()
    {
        PolymarketStockOptions o;
        const QString base = http.baseUrl().toString();
        const QString ws = sockets.url().toString();
        // All the REST bases point at one server, so the routes share a single set of paths and a
        // request can't be told apart by the API it was meant for.
        o.clobBase = o.gammaBase = o.dataBase = o.relayerBase = base;
        // The paths are appended without a leading slash because the server's URL already ends in
        // one; the tests look the connections up as /ws/market and /ws/user.
        o.marketStreamUri = ws + u"ws/market"_s;
        o.userStreamUri = ws + u"ws/user"_s;
        o.sportsStreamUri = ws + u"ws"_s;
        // The adapter gets a pointer to the fixture's clock, so the clock has to outlive every
        // adapter made here.
        o.clock = &clock;
        auto s = std::make_shared<StockAdapter<PolymarketStock>>(o);
        s->setSandbox(false);
        s->setCredentials(u"session"_s, kKey, kWallet);
        // The answer for the key derivation must be queued before loginAsync asks for it. It is
        // queued here and not in SetUp because each new adapter, also after a restart, logs in
        // once more.
        http.enqueue(u"GET"_s, u"/auth/derive-api-key"_s,
                     FakeHttpResponse::json(
                         R"({"apiKey":"key-1","secret":"c2VjcmV0","passphrase":"pp-1"})"));
        // A failed login gives null, so callers check the result before they use it.
        if (!await(s->loginAsync({})))
            return nullptr;
        return s;
    }

    /// A limit task backing Yes of 0xc1 with 10 at odds 2.5.
    static std::shared_ptr<LimitTaskSetting> backTenAtTwoAndAHalf()
    {
        auto setting = std::make_shared<LimitTaskSetting>();
        setting->name = u"Alpha"_s;
        // The market is named by its condition id and the runner by the token id of the outcome.
        // Price and size are in betting terms, odds and stake; the adapter turns them into a share
        // price and a number of shares.
        setting->marketId = u"0xc1"_s;
        setting->runnerId = kYes;
        setting->side = StockSide::Back;
        setting->price = dec("2.5");
        setting->size = dec("10");
        return setting;
    }

    // Takes whatever adapter `stock` holds at the time, so after a restart it must be called once
    // the new one is logged in. Store, journal and notifier stay the same across hosts, which is
    // how a later host can restore what an earlier one saved.
    std::unique_ptr<EngineHost> newHost()
    {
        return std::make_unique<EngineHost>(stock, StockType::Polymarket, store, journal, notifier,
                                            Currency::defaultCurrency(), Logger(u"Engine"_s),
                                            EngineRuntime(clock, activity));
    }

    void TearDown() override
    {
        // The host works through the adapter, so it is disposed first. It is null when a test
        // ended before creating one.
        if (host) {
            await(host->disposeAsync());
            host.reset();
        }
        stock->dispose();
        stock.reset();
        FakeClock::settle();
    }

    /// The latest connection that asked for `path`, once it is there; -1 when none came.
    int connection(const QString& path) const { return sockets.latestConnection(path); }

    // Members are destroyed in reverse order of declaration: the clock stands first and so goes
    // last, after the adapter that points to it, and the servers outlive both adapter and host.
    FakeClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    EngineActivity activity;
    MemoryEngineStore store;
    RecordingJournal journal;
    RecordingNotifier notifier;
    FakeHttpServer http;
    FakeWebSocketServer sockets;
    std::shared_ptr<PolymarketStock> stock;
    std::unique_ptr<EngineHost> host;
};

TEST_F(PolymarketEngineTest, ALimitTaskOnAConditionSeesItsPricesAndItsOwnFill)
{
    host = newHost();
    const std::shared_ptr<LimitTaskSetting> setting = backTenAtTwoAndAHalf();
    const std::shared_ptr<EngineTask> task =
        await(host->startAsync(setting, CancellationToken::none()));
    // The placement may finish after startAsync has returned, so the test waits for its
    // notification before it looks at the order.
    ASSERT_TRUE(spinUntil([&] { return notifier.lines.size() == 1; }));
    EXPECT_EQ(notifier.lines, QStringList{u"placed 0xe"_s});
    ASSERT_EQ(task->workers().size(), 1);
    // Workers are found by the condition id. The shared pointer is kept so that the worker's
    // status can still be read after the task has ended.
    const std::shared_ptr<EngineWorker> worker = *task->workers().find(u"0xc1"_s);
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(store.markets.size(), 1u);
    EXPECT_EQ(store.markets.begin()->second.marketId, u"0xc1"_s);
    // Backing 10 at odds 2.5 buys 25 Yes shares at 0.40 for 10 (in micro-units on the wire).
    QList<QJsonObject> posted;
    // The server records every request, logins and reads included, so the placements are picked
    // out by method and path.
    for (const FakeHttpRequest& r : http.requests())
        if (r.method == u"POST" && r.path == u"/order")
            posted.append(QJsonDocument::fromJson(r.body).object()[u"order"].toObject());
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0][u"tokenId"].toString(), kYes);
    EXPECT_EQ(posted[0][u"side"].toString(), u"BUY"_s);
    EXPECT_EQ(posted[0][u"makerAmount"].toString(), u"10000000"_s);
    EXPECT_EQ(posted[0][u"takerAmount"].toString(), u"25000000"_s);

    // Prices of the condition reach the worker: the book is stored for its market row.
    const int market = connection(u"/ws/market"_s);
    ASSERT_GE(market, 0);
    // The order's price of 0.40 lies between the best bid of 0.39 and the best ask of 0.41, so
    // this book gives a resting buy nothing to match.
    const QByteArray book =
        R"({"event_type":"book","market":"0xc1","asset_id":")" + kYes.toUtf8() +
        R"(","timestamp":"1700000000123","bids":[{"price":"0.39","size":"100"}],)"
        R"("asks":[{"price":"0.41","size":"80"}]})";
    ASSERT_TRUE(sockets.sendText(market, QString::fromUtf8(book)));
    ASSERT_TRUE(spinUntil([&] { return !store.books.empty(); }));
    // The book carries the key of the stored market row, not the condition id, so this ties the
    // price update to the row checked above.
    EXPECT_EQ(store.books.back().stockMarketId, store.markets.begin()->first);
    EXPECT_EQ(store.books.back().runnerId, kYes);

    // Its own order fills on the user channel: 25 shares at 0.40 are 10 at odds 2.5. The
    // venue holds it matched in full from then on: a fill heard while the channel's catch-up
    // still reads goes out without the order's figures, and the order is read alone.
    http.on(u"GET"_s, u"/data/order/0xe"_s, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(
            R"({"id":"0xe","status":"MATCHED","side":"BUY","price":"0.4","original_size":"25",)"
            R"("size_matched":"25","market":"0xc1","asset_id":")" +
            kYes.toUtf8() + R"(","outcome":"Yes"})");
    });
    // The route for the single order is in place before the trade is sent, since the trade can
    // trigger that read.
    const int user = connection(u"/ws/user"_s);
    ASSERT_GE(user, 0);
    const QByteArray trade = R"({"event_type":"trade","id":"x1","market":"0xc1","asset_id":")" +
                             kYes.toUtf8() +
                             R"(","side":"BUY","price":"0.40","size":"25","status":"MATCHED",)"
                             R"("taker_order_id":"0xe"})";
    ASSERT_TRUE(sockets.sendText(user, QString::fromUtf8(trade)));
    // Waits for any end of the Active state, not for Completed alone, so a task that ends wrongly
    // shows its status below instead of just timing out.
    ASSERT_TRUE(spinUntil([&] { return task->status() != EngineTaskStatus::Active; }));
    EXPECT_EQ(task->status(), EngineTaskStatus::Completed);
    EXPECT_EQ(worker->status(), EngineWorkerStatus::Completed);
    ASSERT_EQ(store.orders.size(), 1u);
    EXPECT_EQ(store.orders.begin()->second.betId, u"0xe"_s);
    // The stored size is stake, not shares: 25 shares × 0.40 = 10, the whole size of the task.
    EXPECT_EQ(store.orders.begin()->second.sizeMatched, std::optional<Decimal>(dec("10")));
}

TEST_F(PolymarketEngineTest, APartlyMatchedOrderRestoredAndCaughtUpIsBookedOnceAndKeptWorking)
{
    // The placement matches 12.5 of 25 Yes shares at once: 5 of 10 at odds 2.5.
    http.enqueue(u"POST"_s, u"/order"_s,
                 FakeHttpResponse::json(R"({"success":true,"orderID":"0xe","status":"live",)"
                                        R"("makingAmount":"5000000","takingAmount":"12500000"})"));
    // The host starts only after the partial match has been queued, otherwise the placement would
    // get the default answer with nothing matched.
    host = newHost();
    const std::shared_ptr<LimitTaskSetting> setting = backTenAtTwoAndAHalf();
    await(host->startAsync(setting, CancellationToken::none()));
    ASSERT_TRUE(spinUntil([&] { return notifier.lines.size() == 1; }));
    ASSERT_EQ(store.orders.size(), 1u);
    // 12.5 shares × 0.40 = 5.00, booked from the placement's answer alone. Were trade x1 later
    // added on top, the total would be 10 and the order would look complete.
    EXPECT_EQ(store.orders.begin()->second.sizeMatched, std::optional<Decimal>(dec("5.00")));

    // What the venue reports after each restart: the order rests with half of it matched,
    // and its trade comes again in the catch-up of the user channel.
    const QByteArray resting = R"({"id":"0xe","status":"LIVE","side":"BUY","price":"0.4",)"
                               R"("original_size":"25","size_matched":"12.5","market":"0xc1",)"
                               R"("asset_id":")" +
                               kYes.toUtf8() + R"(","outcome":"Yes"})";
    // The body is captured by value because the handler stays with the server, which outlives this
    // test's local variables.
    http.on(u"GET"_s, u"/data/order/0xe"_s,
            [resting](const FakeHttpRequest&) { return FakeHttpResponse::json(resting); });
    const QByteArray trade = R"({"id":"x1","taker_order_id":"0xe","market":"0xc1","asset_id":")" +
                             kYes.toUtf8() +
                             R"(","side":"BUY","size":"12.5","price":"0.4","status":"CONFIRMED",)"
                             R"("outcome":"Yes","match_time":"1700000000","trader_side":"TAKER"})";
    // The second round restores from what the first restored host left in the store, so a figure
    // that one restore saved wrongly shows up in the next.
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        await(host->disposeAsync());
        host.reset();
        stock->dispose();
        stock = loggedIn();
        ASSERT_NE(stock, nullptr);
        http.enqueue(u"GET"_s, u"/data/trades"_s,
                     FakeHttpResponse::json(R"({"data":[)" + trade + R"(],"next_cursor":"LTE="})"));
        http.enqueue(
            u"GET"_s, u"/data/orders"_s,
            FakeHttpResponse::json(R"({"data":[)" + resting + R"(],"next_cursor":"LTE="})"));
        // Counts the reads of the order list since the test began, which is why it is compared
        // with a count taken before the restore. The exact path leaves out reads of the single
        // order, /data/order/0xe.
        const auto caughtUp = [&] {
            int reads = 0;
            for (const FakeHttpRequest& r : http.requests())
                reads += r.path == u"/data/orders" ? 1 : 0;
            return reads;
        };
        const int before = caughtUp();
        host = newHost();
        await(host->restoreAsync(CancellationToken::none()));
        // A recorded request shows only that the list was asked for, not that its answer was
        // applied; the wait further down covers that.
        ASSERT_TRUE(spinUntil([&] { return caughtUp() > before; }));
        ASSERT_EQ(host->tasks().size(), 1);
        const std::shared_ptr<EngineTask> task = host->tasks().first();
        const std::shared_ptr<EngineWorker> worker = *task->workers().find(u"0xc1"_s);
        const std::shared_ptr<EngineExecutor> executor =
            *worker->executors().find(EngineExecutorRole::Enter);
        // The catch-up has reached the order once it carries the venue's remaining size
        // again (the read at the restore gives it in shares).
        ASSERT_TRUE(spinUntil([&] {
            // Fetched anew on each pass, and null while the executor has no order. The remaining
            // size tells the two reads apart: 12.5 is still in shares, 5.00 is stake (12.5 ×
            // 0.40).
            const std::shared_ptr<EngineOrder> order = executor->currentOrder();
            return order && order->seenTradeIds().contains(u"x1"_s) &&
                   order->sizeRemaining == std::optional<Decimal>(dec("5.00"));
        }));
        FakeClock::settle();

        EXPECT_EQ(task->status(), EngineTaskStatus::Active);
        EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
        // Still 5.00 although the same match has now been reported by the placement, the order
        // read and the trade list.
        EXPECT_EQ(executor->fill().totals().sizeMatched, std::optional<Decimal>(dec("5.00")));
        EXPECT_EQ(executor->currentOrder()->status, EngineOrderStatus::Traded);
        EXPECT_EQ(executor->currentOrder()->sizeRemaining, std::optional<Decimal>(dec("5.00")));
        EXPECT_EQ(store.orders.begin()->second.sizeMatched, std::optional<Decimal>(dec("5.00")));
        EXPECT_TRUE(store.tasks.begin()->second.isActive);
    }
    // Disposing a host must leave the resting order at the venue, so no round may have sent a
    // DELETE.
    for (const FakeHttpRequest& r : http.requests())
        EXPECT_NE(r.method, u"DELETE"_s) << r.path.toStdString();
    int posted = 0;
    for (const FakeHttpRequest& r : http.requests())
        posted += r.method == u"POST" && r.path == u"/order" ? 1 : 0;
    // The request log spans all restarts: a restored task has to take up order 0xe again, not
    // place a new one for the open half.
    EXPECT_EQ(posted, 1);
}

} // namespace
