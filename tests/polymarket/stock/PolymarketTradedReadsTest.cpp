#include <gtest/gtest.h>

#include "base/Error.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/stock/PolyOdds.h"
#include "polymarket/stock/PolymarketTradedReads.h"
#include "PolyVenueRig.h"

using namespace vexlane;
using fakes::FakeHttpResponse;
using test::dec;
using test::polymarket::PolyReadsRig;

namespace {

/// Condition 0xc1 of the order book, with its two outcome tokens t1 and t2.
FakeHttpResponse twoOutcomes()
{
    return FakeHttpResponse::json(
        R"({"condition_id":"0xc1","tokens":[{"token_id":"t1","outcome":"Yes"},)"
        R"({"token_id":"t2","outcome":"No"}]})");
}

/// The tape: 10 shares of t1 at 0.4 twice (once without its token, which is the first
/// outcome's), 5 of t2 at 0.7, and trades the volume leaves out (a price of 1, no shares,
/// another market's token).
FakeHttpResponse tape()
{
    return FakeHttpResponse::json(
        R"([{"asset":"t1","price":0.4,"size":10},{"price":0.4,"size":10},)"
        R"({"asset":"t2","price":0.7,"size":5},{"asset":"t2","price":1,"size":5},)"
        R"({"asset":"t1","price":0.5,"size":0},{"asset":"t9","price":0.5,"size":3}])");
}

} // namespace

TEST(PolymarketTradedReadsTest, EachTradeCountsOnBothOutcomesAtItsOddsInStakes)
{
    PolyReadsRig t(u"PolymarketTradedReadsTest"_qs, false);
    t.server.enqueue(u"GET"_qs, u"/markets/0xc1"_qs, twoOutcomes());
    t.server.enqueue(u"GET"_qs, u"/trades"_qs, tape());
    const QList<StockTradedLevel> levels =
        test::await(PolymarketTradedReads::conditionAsync(t.venue, u"0xc1"_qs, {}));
    // Stakes at each probability; t2's 0.6 and t1's 0.3 are the other sides of t1's 0.4 and
    // t2's 0.7.
    const QList<StockTradedLevel> expected{
        {u"t1"_qs, dec("2.5"), dec("8")},
        {u"t2"_qs, *PolyOdds::of(dec("0.7")), dec("3.5")},
        {u"t2"_qs, *PolyOdds::of(dec("0.6")), dec("12")},
        {u"t1"_qs, *PolyOdds::of(dec("0.3")), dec("1.5")},
    };
    ASSERT_EQ(levels.size(), expected.size());
    for (qsizetype i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i].runnerId, expected[i].runnerId);
        EXPECT_EQ(levels[i].price, expected[i].price);
        EXPECT_EQ(levels[i].size, expected[i].size);
    }
    // One short page is the whole tape.
    ASSERT_EQ(t.reads(u"/trades"_qs), 1);
    EXPECT_EQ(t.server.requests().constLast().query.queryItemValue(u"market"_qs), u"0xc1"_qs);
}

TEST(PolymarketTradedReadsTest, AMarketThatCannotBeReadOrAFailedTapeHasNoVolume)
{
    PolyReadsRig t(u"PolymarketTradedReadsTest"_qs, false);
    t.server.enqueue(u"GET"_qs, u"/markets/0xc1"_qs, FakeHttpResponse::text(QByteArray(), 503));
    EXPECT_TRUE(
        test::await(PolymarketTradedReads::conditionAsync(t.venue, u"0xc1"_qs, {})).isEmpty());
    EXPECT_EQ(t.reads(u"/trades"_qs), 0);
    t.server.enqueue(u"GET"_qs, u"/markets/0xc1"_qs, twoOutcomes());
    t.server.enqueue(u"GET"_qs, u"/trades"_qs, FakeHttpResponse::text(QByteArray(), 503));
    EXPECT_TRUE(
        test::await(PolymarketTradedReads::conditionAsync(t.venue, u"0xc1"_qs, {})).isEmpty());
}

TEST(PolymarketTradedReadsTest, AVenueEndedWhileTheMarketIsReadEndsDisposedNotEmpty)
{
    PolyReadsRig t(u"PolymarketTradedReadsTest"_qs, false);
    t.endOn(u"GET"_qs, u"/markets/0xc1"_qs, twoOutcomes());
    t.server.enqueue(u"GET"_qs, u"/trades"_qs, tape());
    EXPECT_THROW(test::await(PolymarketTradedReads::conditionAsync(t.venue, u"0xc1"_qs, {})),
                 ObjectDisposedException);
    EXPECT_EQ(t.reads(u"/trades"_qs), 0);
}
