/*
 * Drives a whole PolymarketStock adapter over HTTP and checks how it turns the venue's positions
 * and trades into its own rows. Share prices between 0 and 1 come out as decimal odds (1 / price)
 * and share counts as money (shares x price). The positions test needs a wallet but no login,
 * while the history tests log in first and get fee terms from a scripted /markets path. Failures,
 * missing data and limits out of range are checked next to the regular figures.
 */
#include <gtest/gtest.h>

#include "base/Error.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/stock/PolymarketStock.h"
#include "../PolymarketTestAccount.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

using test::polymarket::kKey;
using test::polymarket::kWallet;

using test::dec;

// Points the four REST bases at one server, so tests tell the clients' requests apart by path. An
// empty mode serves the reads that need no login; the history tests pass "session" and then log
// in. The server has to outlive the returned adapter.
std::unique_ptr<PolymarketStock> makeAccountStock(const FakeHttpServer& server, const QString& mode)
{
    PolymarketStockOptions o;
    const QString base = server.baseUrl().toString();
    o.clobBase = o.gammaBase = o.dataBase = o.relayerBase = base;
    auto stock = std::make_unique<StockAdapter<PolymarketStock>>(o);
    stock->setSandbox(false);
    stock->setCredentials(mode, kKey, kWallet);
    return stock;
}

qsizetype count(const FakeHttpServer& server, const QString& path)
{
    return std::count_if(server.requests().begin(), server.requests().end(),
                         [&](const FakeHttpRequest& r) { return r.path == path; });
}

} // namespace

TEST(PolymarketAccountTest, PositionsFoldPerMarket)
{
    FakeHttpServer server;
    const QByteArray open =
        test::readFile(test::testData(u"polymarket/catalogue/positions_fold.json"_qs));
    const QByteArray closed =
        test::readFile(test::testData(u"polymarket/catalogue/closed_positions.json"_qs));
    // The expectations sit in the handler because they concern the request: positions are asked
    // for the wallet, 100 to a page.
    server.on(u"GET"_qs, u"/positions"_qs, [&](const FakeHttpRequest& r) {
        EXPECT_EQ(r.query.queryItemValue(u"user"_qs), kWallet);
        EXPECT_EQ(r.query.queryItemValue(u"limit"_qs), u"100"_qs);
        return FakeHttpResponse::json(open);
    });
    server.on(u"GET"_qs, u"/closed-positions"_qs,
              [&](const FakeHttpRequest&) { return FakeHttpResponse::json(closed); });
    auto stock = makeAccountStock(server, {});

    const QList<StockPositionPtr> rows = test::await(stock->getPositionsAsync({}));
    ASSERT_EQ(rows.size(), 2);
    // 10 YES worth 6 and 4 NO worth 1.6: one row on the YES token; closed profit 2.5 - 0.5.
    const StockPosition& a = *rows[0];
    EXPECT_EQ(a.marketId, u"0xa"_qs);
    EXPECT_EQ(a.runnerId, u"yes-a"_qs);
    EXPECT_EQ(a.marketTitle, u"Will A win?"_qs);
    EXPECT_EQ(a.runnerTitle, u"Yes"_qs);
    EXPECT_EQ(a.iconUrl, u"a.png"_qs);
    // The size is that of the larger position, neither the sum 14 nor the net 6. The value does
    // add both sides: 6 + 1.6 = 7.6.
    EXPECT_EQ(a.size, dec("10"));
    EXPECT_EQ(a.value, dec("7.6"));
    EXPECT_EQ(a.cost, dec("6"));
    EXPECT_EQ(a.pnl, dec("3.85")); // 1 + 0 + 0.6 + 0.25 + 2.5 - 0.5
    // Odds are the inverse of the share price: 2 stands for 0.5 a share, and 1.666667 for 0.6,
    // which is the value 6 over 10 shares.
    EXPECT_EQ(a.avgPrice, dec("2"));
    EXPECT_EQ(a.currentPrice, dec("1.666667"));
    EXPECT_FALSE(a.isSettled);
    EXPECT_TRUE(a.valueKnown);
    EXPECT_TRUE(a.pnlKnown);
    EXPECT_EQ(a.at, QDateTime(QDate(2026, 4, 1), QTime(0, 0), Qt::UTC));
    // A tie in size keeps the first position; a price of 1 has no odds.
    const StockPosition& c = *rows[1];
    EXPECT_EQ(c.marketId, u"0xc"_qs);
    EXPECT_EQ(c.runnerId, u"first-c"_qs);
    // Odds of 1 / 1 would offer no win, so the price stays an empty Decimal instead of becoming 1.
    EXPECT_EQ(c.currentPrice, Decimal());
    EXPECT_EQ(c.avgPrice, dec("5"));
    EXPECT_TRUE(c.isSettled);
    EXPECT_EQ(c.value, dec("3"));
    EXPECT_EQ(c.pnl, dec("0"));
    EXPECT_EQ(c.at, std::nullopt);

    // A failed closed-positions read fails the read: without it each profit would read
    // short of what the venue holds.
    FakeHttpServer failing;
    failing.on(u"GET"_qs, u"/positions"_qs,
               [&](const FakeHttpRequest&) { return FakeHttpResponse::json(open); });
    failing.on(u"GET"_qs, u"/closed-positions"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"error":"busy"})", 503);
    });
    auto second = makeAccountStock(failing, {});
    // A try block instead of EXPECT_THROW, because the message is compared too: it has to carry
    // the venue's own error text, "busy".
    try {
        test::await(second->getPositionsAsync({}));
        ADD_FAILURE() << "a failed read answered";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Polymarket closed positions could not be read: busy"_qs);
    }

    // A failed open read throws, and reads nothing more; no wallet gives nothing.
    FakeHttpServer down;
    down.on(u"GET"_qs, u"/positions"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"error":"busy"})", 503);
    });
    // The temporary adapter lives until the end of the full expression, so it is still there while
    // the await runs.
    EXPECT_THROW(test::await(makeAccountStock(down, {})->getPositionsAsync({})), Error);
    EXPECT_EQ(count(down, u"/closed-positions"_qs), 0);
    PolymarketStockOptions o;
    o.dataBase = down.baseUrl().toString();
    StockAdapter<PolymarketStock> noWallet(o);
    noWallet.setCredentials({}, kKey, {});
    EXPECT_TRUE(test::await(noWallet.getPositionsAsync({})).isEmpty());
    // The one request is the failed positions read from before; the adapter without a wallet adds
    // none.
    EXPECT_EQ(down.requests().size(), 1);
}

namespace {

// A stock logged in with a session key for kWallet.
class PolymarketHistoryTest : public ::testing::Test {
protected:
    // Answers are scripted before the call that needs them: the derived key before the login, the
    // market terms before a test reads history. The /markets handler echoes the condition id it
    // was asked for, so any market has terms: a rate of 0.02 charged to takers alone.
    void SetUp() override
    {
        stock = makeAccountStock(server, u"session"_qs);
        server.enqueue(
            u"GET"_qs, u"/auth/derive-api-key"_qs,
            FakeHttpResponse::json(R"({"apiKey":"f4f247b7-4ac7-ff29-a152-04fda0a8755a",)"
                                   R"("secret":"c2VjcmV0LXNlY3JldC1zZWNyZXQtc2VjcmV0LTEyMzQ=",)"
                                   R"("passphrase":"b1f5e2c4d3a6978812345678abcdef00"})"));
        ASSERT_TRUE(test::await(stock->loginAsync({})));
        server.on(u"GET"_qs, u"/markets"_qs, [](const FakeHttpRequest& r) {
            const QString id = r.query.queryItemValue(u"condition_ids"_qs);
            return FakeHttpResponse::json(
                "[{\"conditionId\":\"" + id.toUtf8() +
                R"(","feesEnabled":true,"feeSchedule":{"rate":0.02,"takerOnly":true}}])");
        });
    }

    // Declared before the adapter, so it is destroyed after it: members go in reverse order.
    FakeHttpServer server;
    std::unique_ptr<PolymarketStock> stock;
};

// One entry of a trade's maker_orders. The address decides whether the entry counts as an own
// order, so tests pass it in varying letter case.
QByteArray makerOrder(const QString& address, const char* amount, const char* price,
                      const char* asset, const char* side, const char* outcome)
{
    return "{\"maker_address\":\"" + address.toUtf8() + "\",\"matched_amount\":\"" + amount +
           "\",\"price\":\"" + price + "\",\"asset_id\":\"" + asset + "\",\"side\":\"" + side +
           "\",\"outcome\":\"" + outcome + "\"}";
}

} // namespace

TEST_F(PolymarketHistoryTest, MakerAndTakerTradesWithFees)
{
    const QByteArray own = kWallet.toLower().toUtf8();
    const QByteArray trades =
        R"({"data":[)"
        // Taker: 25 shares bought at 0.4; fee 25 x 0.02 x 0.4 x 0.6 = 0.12.
        R"({"id":"t1","taker_order_id":"o1","market":"0xc1","asset_id":"yes1","side":"BUY",)"
        R"("size":"25","price":"0.4","outcome":"Yes","match_time":"1700000000","trader_side":"taker"},)"
        // Maker: two own orders, 10 at 0.40 and 30 at 0.60: 40 shares at 0.55; no maker fee.
        R"({"id":"t2","taker_order_id":"o2","market":"0xc2","asset_id":"x","side":"SELL",)"
        R"("size":"99","price":"0.9","trader_side":"MAKER","match_time":"2026-03-01T10:00:00Z",)"
        R"("maker_orders":[)" +
        makerOrder(kWallet.toLower(), "10", "0.40", "yes2", "BUY", "Yes") + "," +
        makerOrder(u"0xother"_qs, "50", "0.5", "yes2", "BUY", "Yes") + "," +
        makerOrder(kWallet, "30", "0.60", "yes2", "BUY", "Yes") +
        R"(]},)"
        // Maker trade without an own order: left out.
        R"({"id":"t3","taker_order_id":"o3","market":"0xc2","trader_side":"MAKER","maker_orders":[)" +
        makerOrder(u"0xother"_qs, "5", "0.5", "yes2", "BUY", "Yes") +
        R"(]},)"
        // No market: left out; no id: market and match time.
        R"({"id":"t4","side":"BUY","size":"1","price":"0.5","trader_side":"TAKER"},)"
        R"({"taker_order_id":"o5","market":"0xc1","asset_id":"no1","side":"SELL","size":"2",)"
        R"("price":"0.5","outcome":"No","match_time":"1700000100","trader_side":"TAKER"})"
        R"(],"next_cursor":"LTE="})";
    Q_UNUSED(own);
    // Collects the limit of each request, compared at the end with the numbers the test asked for.
    QStringList limits;
    server.on(u"GET"_qs, u"/data/trades"_qs, [&](const FakeHttpRequest& r) {
        limits.append(r.query.queryItemValue(u"limit"_qs));
        return FakeHttpResponse::json(trades);
    });

    const QList<StockTradePtr> got = test::await(stock->getTradeHistoryAsync(5, {}));
    // Five records give three trades: t3 has no own maker order and t4 names no market.
    ASSERT_EQ(got.size(), 3);
    const StockTrade& taker = *got[0];
    EXPECT_EQ(taker.id, u"t1"_qs);
    EXPECT_EQ(taker.orderId, u"o1"_qs);
    EXPECT_EQ(taker.marketId, u"0xc1"_qs);
    EXPECT_EQ(taker.runnerId, u"yes1"_qs);
    EXPECT_EQ(taker.side, StockSide::Back);
    // 0.4 a share is odds of 1 / 0.4 = 2.5, and 25 shares x 0.4 is a stake of 10.
    EXPECT_EQ(taker.price, dec("2.5"));
    EXPECT_EQ(taker.size, dec("10.00"));
    EXPECT_EQ(taker.fee, dec("0.12"));
    EXPECT_FALSE(taker.isMaker);
    EXPECT_EQ(taker.time, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    const StockTrade& maker = *got[1];
    EXPECT_EQ(maker.id, u"t2"_qs);
    // For a maker trade the token, side, price and size come from the own maker orders. The
    // record's outer fields (asset x, SELL, 99 at 0.9) must not show through.
    EXPECT_EQ(maker.runnerId, u"yes2"_qs);
    EXPECT_EQ(maker.side, StockSide::Back);
    // (10 x 0.40 + 30 x 0.60) / 40 = 0.55, so the odds are 1 / 0.55 and the stake is 22. The two
    // own entries spell the wallet in different letter case, and both have to count.
    EXPECT_EQ(maker.price, dec("1.818182"));
    EXPECT_EQ(maker.size, dec("22.00"));
    EXPECT_EQ(maker.fee, Decimal());
    EXPECT_TRUE(maker.isMaker);
    EXPECT_EQ(maker.time, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    // A record without an id gets one made of its market and match time, joined by a colon.
    EXPECT_EQ(got[2]->id, u"0xc1:1700000100"_qs);
    EXPECT_EQ(got[2]->side, StockSide::Lay);

    // The venue's page holds more than was asked for: the history keeps the limit.
    const QList<StockTradePtr> first = test::await(stock->getTradeHistoryAsync(0, {}));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0]->id, u"t1"_qs);
    (void)test::await(stock->getTradeHistoryAsync(1000, {}));
    // The limit sent is held between 1 and 500: 5 goes through unchanged, 0 becomes 1 and 1000
    // becomes 500.
    EXPECT_EQ(limits, (QStringList{u"5"_qs, u"1"_qs, u"500"_qs}));
}

TEST_F(PolymarketHistoryTest, TermsOfManyMarketsAreReadOnceEach)
{
    QByteArray list = R"({"data":[)";
    for (int i = 0; i < 30; ++i) {
        // Every market twice.
        for (int copy = 0; copy < 2; ++copy)
            list +=
                "{\"id\":\"t" + QByteArray::number(i * 2 + copy) + "\",\"market\":\"0xm" +
                QByteArray::number(i) +
                R"(","asset_id":"a","side":"BUY","size":"10","price":"0.5","trader_side":"TAKER"},)";
    }
    // Drops the comma after the last record, which would make the JSON invalid.
    list.chop(1);
    list += "]}";
    server.on(u"GET"_qs, u"/data/trades"_qs,
              [&](const FakeHttpRequest&) { return FakeHttpResponse::json(list); });
    const QList<StockTradePtr> got = test::await(stock->getTradeHistoryAsync(100, {}));
    ASSERT_EQ(got.size(), 60);
    QSet<QString> asked;
    // Counted together with the set of ids: 30 reads of 30 different ids means that no market was
    // missed and none was read twice, although each occurs in two trades.
    qsizetype reads = 0;
    for (const FakeHttpRequest& r : server.requests()) {
        if (r.path != u"/markets")
            continue;
        ++reads;
        asked.insert(r.query.queryItemValue(u"condition_ids"_qs));
    }
    EXPECT_EQ(reads, 30);
    EXPECT_EQ(asked.size(), 30);
    // Every fee is priced with known terms: 10 x 0.02 x 0.25 = 0.05.
    for (const StockTradePtr& t : got)
        EXPECT_EQ(t->fee, dec("0.05")) << t->id.toStdString();
}
