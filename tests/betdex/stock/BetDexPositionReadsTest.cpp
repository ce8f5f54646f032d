/*
 * Runs the position, balance and trade reads of BetDexPositionReads against a scripted HTTP server
 * and checks results, request counts and failures. A positions read takes two steps, the wallet's
 * positions and then the markets held, so the answers for both are set up before the read is
 * awaited. Positions and trades report a failed read by throwing, while balances return a response
 * that carries the error. An adapter that ends during a positions read gives a different exception
 * from a failed read.
 */
#include "base/Error.h"
#include "betdex/stock/BetDexPositionReads.h"
#include "betdex/stock/BetDexStockTestSupport.h"

using namespace vexlane;
using namespace vexlane::betdex;
using namespace vexlane::betdex::test;
namespace vt = vexlane::test;

namespace {

/// The wallet holds exposures in markets m-A and m-B, and none in m-Z.
FakeHttpResponse heldPositions()
{
    // Exposures come as text or as numbers, and a negative one is still held: "5.5" and -2 keep
    // m-A and m-B, while the 0 drops m-Z.
    return FakeHttpResponse::json(R"({"positions":[
        {"market":{"_ids":["m-A"]},"exposures":{"a1":"5.5"}},
        {"market":{"_ids":["m-Z"]},"exposures":{"z1":0}},
        {"market":{"_ids":["m-B"]},"exposures":{"b1":-2}}]})");
}

FakeHttpResponse heldMarketOf(const char* id, const char* outcome)
{
    // The ids are pasted in unescaped between the quotes that end one literal and start the next,
    // so they must not contain quotes or backslashes.
    return FakeHttpResponse::json(R"({"markets":[{"id":")" + QByteArray(id) +
                                  R"(","name":"Match Odds"}],"marketOutcomes":[{"id":")" +
                                  QByteArray(outcome) + R"("}]})");
}

const QString kPositions = u"/wallets/wal-1/positions-all"_qs;

} // namespace

TEST(BetDexPositionReadsTest, EachHeldMarketIsReadOnceAndAFailedReadThrowsWithItsText)
{
    BetDexReadsRig t;
    // This handler stands for two reads until it is replaced below; the m-B answers are queued one
    // per read, which lets the second read fail on that market alone.
    t.server.on(BetDexReadsRig::kGet, kPositions,
                [](const FakeHttpRequest&) { return heldPositions(); });
    t.server.on(BetDexReadsRig::kGet, u"/markets/m-A"_qs,
                [](const FakeHttpRequest&) { return heldMarketOf("m-A", "a1"); });
    t.server.enqueue(BetDexReadsRig::kGet, u"/markets/m-B"_qs, heldMarketOf("m-B", "b1"));
    const QList<StockPositionPtr> positions =
        vt::await(BetDexPositionReads::positionsAsync(t.rest, t.life.mark(), u"wal-1"_qs, {}));
    ASSERT_EQ(positions.size(), 2);
    EXPECT_EQ(positions[0]->marketId, u"m-A"_qs);
    EXPECT_EQ(positions[1]->marketId, u"m-B"_qs);
    EXPECT_EQ(t.count(u"/markets/m-Z"_qs), 0);

    // A held market that cannot be read fails the read: a list without it would hold less.
    t.server.enqueue(BetDexReadsRig::kGet, u"/markets/m-B"_qs, FakeHttpResponse::text("", 503));
    EXPECT_THROW(
        vt::await(BetDexPositionReads::positionsAsync(t.rest, t.life.mark(), u"wal-1"_qs, {})),
        InvalidOperationException);
    // Replaces the standing positions answer, so the third read fails at its first step, and the
    // title in the error body becomes the exception's message.
    t.server.on(BetDexReadsRig::kGet, kPositions, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"({"title":"Positions unavailable"})", 503);
    });
    try {
        vt::await(BetDexPositionReads::positionsAsync(t.rest, t.life.mark(), u"wal-1"_qs, {}));
        ADD_FAILURE() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Positions unavailable"_qs);
    }
}

TEST(BetDexPositionReadsTest, AnAdapterEndedWhileAPositionsReadWaitsReadsNoMarketAfter)
{
    {
        BetDexReadsRig t;
        t.endOn(kPositions, heldPositions());
        // The positions answer itself is good, so this exception comes from the adapter's end, and
        // the single request shows that neither held market was asked for.
        EXPECT_THROW(
            vt::await(BetDexPositionReads::positionsAsync(t.rest, t.life.mark(), u"wal-1"_qs, {})),
            ObjectDisposedException);
        EXPECT_EQ(t.server.requests().size(), 1);
    }
    // Ended while the held markets are read: the read ends disposed, not with the markets
    // read so far.
    BetDexReadsRig t;
    t.server.enqueue(BetDexReadsRig::kGet, kPositions, heldPositions());
    t.endOn(u"/markets/m-A"_qs, heldMarketOf("m-A", "a1"));
    // An answer waits for m-B as well, so the expected exception cannot come from a market that
    // had nothing to answer with.
    t.server.enqueue(BetDexReadsRig::kGet, u"/markets/m-B"_qs, heldMarketOf("m-B", "b1"));
    EXPECT_THROW(
        vt::await(BetDexPositionReads::positionsAsync(t.rest, t.life.mark(), u"wal-1"_qs, {})),
        ObjectDisposedException);
    EXPECT_EQ(t.count(u"/markets/m-A"_qs), 1);
}

TEST(BetDexPositionReadsTest, BalancesAndTradesAreTheWalletsAndAFailedReadSaysSo)
{
    BetDexReadsRig t;
    t.server.enqueue(
        BetDexReadsRig::kGet, u"/wallets/wal-1"_qs,
        FakeHttpResponse::json(R"({"wallets":[{"id":"wal-1","balances":[)"
                               R"({"currencyId":"USDT","balance":90,"balanceAvailable":80},)"
                               R"({"balance":5}]}]})"));
    const ApiResponse<QList<StockBalance>> balances =
        vt::await(BetDexPositionReads::balancesAsync(t.rest, u"wal-1"_qs, {}));
    ASSERT_TRUE(balances.isSuccess);
    // The fields are currency, available, total, so 80 comes before 90. The entry without a
    // currency id is dropped rather than reported under an empty name.
    EXPECT_EQ(*balances.data, QList<StockBalance>({{u"USDT"_qs, dec("80"), dec("90")}}));
    t.server.enqueue(BetDexReadsRig::kGet, u"/wallets/wal-1"_qs, FakeHttpResponse::text("", 503));
    const ApiResponse<QList<StockBalance>> failed =
        vt::await(BetDexPositionReads::balancesAsync(t.rest, u"wal-1"_qs, {}));
    EXPECT_FALSE(failed.isSuccess);
    // The 503 had an empty body, yet the response still has to carry some error text.
    EXPECT_FALSE(failed.error.value_or(QString()).isEmpty());

    t.server.enqueue(
        BetDexReadsRig::kGet, u"/trades"_qs,
        FakeHttpResponse::json(R"({"trades":[{"id":"t-1","market":{"_ids":["m-A"]},)"
                               R"("side":"For","outcomeId":"a1","price":2.5,"stake":6}]})"));
    const QList<StockTradePtr> trades =
        vt::await(BetDexPositionReads::tradeHistoryAsync(t.rest, u"wal-1"_qs, 20, {}));
    ASSERT_EQ(trades.size(), 1);
    EXPECT_EQ(trades[0]->id, u"t-1"_qs);
    // The trades path does not name the wallet, so the query is what limits the answer to it.
    EXPECT_EQ(t.server.requests().constLast().query.queryItemValue(u"walletIds"_qs), u"wal-1"_qs);
    t.server.enqueue(BetDexReadsRig::kGet, u"/trades"_qs, FakeHttpResponse::text("", 503));
    EXPECT_THROW(vt::await(BetDexPositionReads::tradeHistoryAsync(t.rest, u"wal-1"_qs, 20, {})),
                 InvalidOperationException);
}
