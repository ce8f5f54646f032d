/*
 * The order reads are run here against a fake HTTP server, from the venue's JSON to the
 * application's order objects. Shares and probabilities must come back as stakes and odds. An
 * order the venue does not know has to be told apart from a read that failed, and an empty list
 * from a failed listing. The last test ends the venue in the middle of a read and checks that no
 * further request follows.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/Error.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/stock/PolyCaches.h"
#include "polymarket/stock/PolyMarketOpening.h"
#include "polymarket/stock/PolymarketOrderReads.h"
#include "PolyVenueRig.h"

using namespace vexlane;
using fakes::FakeHttpResponse;
using test::dec;
using test::polymarket::PolyReadsRig;

namespace {

/// The venue's record of an order of 10 shares of t1 at 0.50 (5.00 at 2), `matched` of them
/// matched.
QByteArray orderJson(const char* id, const char* matched)
{
    // The status text is LIVE whatever was matched, so the tests show that the status reported
    // comes from the matched amount. Passing both values to one arg call fills the two places in a
    // single pass, so text from the first is not searched for the second.
    return QString(u"{\"id\":\"%1\",\"status\":\"LIVE\",\"market\":\"0xc1\",\"asset_id\":\"t1\","
                   u"\"side\":\"BUY\",\"price\":\"0.50\",\"original_size\":\"10\","
                   u"\"size_matched\":\"%2\"}"_qs)
        .arg(QString::fromLatin1(id), QString::fromLatin1(matched))
        .toUtf8();
}

// The reads over a signed-in venue; the order book knows no market 0xc1, so each order
// shows on its token.
struct OrderReadsRig : PolyReadsRig {
    OrderReadsRig() : PolyReadsRig(u"PolymarketOrderReadsTest"_qs)
    {
        // This standing 404 answers each lookup of the market, so a test need only queue the order
        // answers themselves.
        server.on(u"GET"_qs, u"/markets/0xc1"_qs, [](const fakes::FakeHttpRequest&) {
            return FakeHttpResponse::text("not found", 404);
        });
    }
    // The opening is built from the venue and the caches, so it is dropped first, while both still
    // exist.
    ~OrderReadsRig() { opening.reset(); }

    // Members are initialised in the order they are declared, so the caches must stay above the
    // opening that takes them.
    PolyCaches caches{venue,
                      PolyCaches::Hooks{.followsTicks = [](const QString&) { return false; }}};
    std::unique_ptr<PolyMarketOpening> opening = std::make_unique<PolyMarketOpening>(venue, caches);
};

} // namespace

TEST(PolymarketOrderReadsTest, AnOrderReadsInOddsAndStakesAndNotFoundOnlyWhenTheVenueSaysSo)
{
    OrderReadsRig t;
    t.server.enqueue(u"GET"_qs, u"/data/order/o1"_qs, FakeHttpResponse::json(orderJson("o1", "4")));
    const StockOrderPtr order =
        test::await(PolymarketOrderReads::orderAsync(t.venue, *t.opening, u"o1"_qs, {}));
    EXPECT_EQ(order->id, u"o1"_qs);
    EXPECT_EQ(order->marketId, u"0xc1"_qs);
    EXPECT_EQ(order->runnerId, u"t1"_qs);
    // The price 0.50 becomes odds 1 / 0.5 = 2. Amounts turn from shares into money at that price:
    // 10 * 0.5 = 5 for the size and 4 * 0.5 = 2 for the matched part.
    EXPECT_EQ(order->price, dec("2"));
    EXPECT_EQ(order->size, dec("5"));
    EXPECT_EQ(order->matched, dec("2"));
    EXPECT_EQ(order->status, StockOrderStatus::PartiallyMatched);

    t.server.enqueue(u"GET"_qs, u"/data/order/o2"_qs, FakeHttpResponse::text("{}", 404));
    const StockOrderPtr none =
        test::await(PolymarketOrderReads::orderAsync(t.venue, *t.opening, u"o2"_qs, {}));
    // Not found is reported as an order object with an empty id and an error code, neither a null
    // pointer nor an exception, so a caller has to look at errorCode.
    EXPECT_TRUE(none->id.isEmpty());
    EXPECT_EQ(none->errorCode, u"NOT_FOUND"_qs);
    // A read that failed says nothing of the order.
    t.server.enqueue(u"GET"_qs, u"/data/order/o3"_qs, FakeHttpResponse::text(QByteArray(), 503));
    EXPECT_THROW(test::await(PolymarketOrderReads::orderAsync(t.venue, *t.opening, u"o3"_qs, {})),
                 HttpRequestException);
    // Without a signer key the read throws InvalidOperationException, which keeps a signed-out
    // venue distinct from an HTTP failure.
    t.venue.signerKey.reset();
    EXPECT_THROW(test::await(PolymarketOrderReads::orderAsync(t.venue, *t.opening, u"o1"_qs, {})),
                 InvalidOperationException);
}

TEST(PolymarketOrderReadsTest, TheOpenOrdersListEveryOrderAndAFailedReadThrows)
{
    OrderReadsRig t;
    // Both orders come in one page. The first has nothing matched and the second 6 shares, worth 6
    // * 0.5 = 3.
    t.server.enqueue(u"GET"_qs, u"/data/orders"_qs,
                     FakeHttpResponse::json(R"({"data":[)" + orderJson("o1", "0") + ',' +
                                            orderJson("o2", "6") + R"(],"next_cursor":"LTE="})"));
    const QList<StockOrderPtr> open =
        test::await(PolymarketOrderReads::openOrdersAsync(t.venue, *t.opening, {}));
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0]->id, u"o1"_qs);
    EXPECT_EQ(open[0]->status, StockOrderStatus::Unmatched);
    EXPECT_EQ(open[1]->id, u"o2"_qs);
    EXPECT_EQ(open[1]->matched, dec("3"));

    t.server.enqueue(u"GET"_qs, u"/data/orders"_qs, FakeHttpResponse::text(QByteArray(), 503));
    EXPECT_THROW(test::await(PolymarketOrderReads::openOrdersAsync(t.venue, *t.opening, {})),
                 HttpRequestException);
    // An empty list is a valid answer and must not look like the failure just above it.
    t.server.enqueue(u"GET"_qs, u"/data/orders"_qs,
                     FakeHttpResponse::json(R"({"data":[],"next_cursor":"LTE="})"));
    EXPECT_TRUE(
        test::await(PolymarketOrderReads::openOrdersAsync(t.venue, *t.opening, {})).isEmpty());
}

TEST(PolymarketOrderReadsTest, AVenueEndedWhileAnOrderIsReadAsksNothingMore)
{
    OrderReadsRig t;
    // The listing holds an order of 0xc1, so there would be a market to look up next; an empty
    // listing would prove nothing about stopping.
    t.endOn(u"GET"_qs, u"/data/orders"_qs,
            FakeHttpResponse::json(R"({"data":[)" + orderJson("o1", "0") +
                                   R"(],"next_cursor":"LTE="})"));
    EXPECT_THROW(test::await(PolymarketOrderReads::openOrdersAsync(t.venue, *t.opening, {})),
                 ObjectDisposedException);
    // The order's market is never read.
    EXPECT_EQ(t.reads(u"/markets/0xc1"_qs), 0);
}
