/*
 * Positions are built from two reads, the wallet's open positions and its closed ones, and joined
 * by market. The tests check how several outcomes of one market are summed into one row and how
 * realised profit is added to it. They also check that a failure of either read throws, so it
 * cannot pass for an empty wallet. The open positions are read first, and a venue ended at that
 * point must not ask for the closed ones.
 */
#include <gtest/gtest.h>

#include "base/Error.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/stock/PolymarketPositionReads.h"
#include "PolyVenueRig.h"

using namespace vexlane;
using fakes::FakeHttpResponse;
using test::dec;
using test::polymarket::PolyReadsRig;

namespace {

/// The wallet holds two outcomes of 0xc1 (the larger names the row) and a position of 0xc2
/// worth nothing any more; 0xc1 realised 1.5 on positions it closed.
PolyReadsRig& holding(PolyReadsRig& t)
{
    // Setting the wallet is what makes the reads go out at all; a rig without it gets an empty
    // list and sends no request.
    t.venue.wallet = test::polymarket::kWallet;
    t.server.on(u"GET"_qs, u"/positions"_qs, [](const fakes::FakeHttpRequest&) {
        return FakeHttpResponse::json(
            R"([{"conditionId":"0xc1","asset":"t1","outcome":"Yes","title":"Alpha wins",)"
            R"("size":25,"avgPrice":0.4,"curPrice":0.5,"initialValue":10,)"
            R"("currentValue":12.5,"cashPnl":2.5},)"
            R"({"conditionId":"0xc1","asset":"t2","outcome":"No","size":5,"avgPrice":0.5,)"
            R"("curPrice":0.5,"initialValue":2.5,"currentValue":2.5,"cashPnl":0},)"
            R"({"conditionId":"0xc2","asset":"t3","size":3,"currentValue":0}])");
    });
    // 0xc9 has a realised profit but no open position, so it must not produce a row of its own.
    t.server.on(u"GET"_qs, u"/closed-positions"_qs, [](const fakes::FakeHttpRequest&) {
        return FakeHttpResponse::json(R"([{"conditionId":"0xc1","realizedPnl":1.5},)"
                                      R"({"conditionId":"0xc9","realizedPnl":4}])");
    });
    return t;
}

} // namespace

TEST(PolymarketPositionReadsTest, OneRowPerMarketWithWhatItsClosedPositionsRealised)
{
    PolyReadsRig t(u"PolymarketPositionReadsTest"_qs, false);
    const QList<StockPositionPtr> rows =
        test::await(PolymarketPositionReads::positionsAsync(holding(t).venue, {}));
    // 0xc2 is left out because its current value is 0, even though its size is 3.
    ASSERT_EQ(rows.size(), 1);
    const StockPosition& row = *rows[0];
    EXPECT_EQ(row.marketId, u"0xc1"_qs);
    EXPECT_EQ(row.runnerTitle, u"Yes"_qs);
    // The size is that of the larger outcome alone, 25 and not 30, since shares of different
    // outcomes do not add up to one holding. Money does: the value is 12.5 + 2.5 and the cost 10 +
    // 2.5.
    EXPECT_EQ(row.size, dec("25"));
    EXPECT_EQ(row.value, dec("15"));
    EXPECT_EQ(row.cost, dec("12.5"));
    // 2.5 and 0 from the open outcomes plus 1.5 realised on closed positions.
    EXPECT_EQ(row.pnl, dec("4"));
    ASSERT_EQ(t.reads(u"/positions"_qs), 1);
    EXPECT_EQ(t.server.requests()[0].query.queryItemValue(u"user"_qs), test::polymarket::kWallet);
}

TEST(PolymarketPositionReadsTest, AFailedReadOfEitherThrowsAndNoWalletOrNoneIsEmpty)
{
    for (const char* failing : {"/positions", "/closed-positions"}) {
        SCOPED_TRACE(failing);
        PolyReadsRig t(u"PolymarketPositionReadsTest"_qs, false);
        // The queued 503 is used ahead of the standing answer for the same path, so just one of
        // the two reads fails in each pass.
        holding(t).server.enqueue(u"GET"_qs, QString::fromLatin1(failing),
                                  FakeHttpResponse::text(QByteArray(), 503));
        EXPECT_THROW(test::await(PolymarketPositionReads::positionsAsync(t.venue, {})),
                     HttpRequestException);
    }
    PolyReadsRig t(u"PolymarketPositionReadsTest"_qs, false);
    // This rig skipped holding() and has no wallet.
    EXPECT_TRUE(test::await(PolymarketPositionReads::positionsAsync(t.venue, {})).isEmpty());
    EXPECT_EQ(t.server.requests().size(), 0);
    t.venue.wallet = test::polymarket::kWallet;
    // With a wallet set both reads take place, so both need an answer even though each is empty.
    t.server.enqueue(u"GET"_qs, u"/positions"_qs, FakeHttpResponse::json("[]"));
    t.server.enqueue(u"GET"_qs, u"/closed-positions"_qs, FakeHttpResponse::json("[]"));
    EXPECT_TRUE(test::await(PolymarketPositionReads::positionsAsync(t.venue, {})).isEmpty());
}

TEST(PolymarketPositionReadsTest, AVenueEndedWhileTheOpenPositionsAreReadAsksNothingMore)
{
    PolyReadsRig t(u"PolymarketPositionReadsTest"_qs, false);
    holding(t).endOn(u"GET"_qs, u"/positions"_qs, FakeHttpResponse::json("[]"));
    EXPECT_THROW(test::await(PolymarketPositionReads::positionsAsync(t.venue, {})),
                 ObjectDisposedException);
    // holding() has an answer ready for this path, so a count of zero means that the request was
    // not made.
    EXPECT_EQ(t.reads(u"/closed-positions"_qs), 0);
}
