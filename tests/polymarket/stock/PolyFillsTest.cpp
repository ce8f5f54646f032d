/*
 * Checks how a venue fill, given as a share price and a share count, becomes betting odds, a stake
 * and a fee, and how the finished fill is copied into two stock records. The first test builds
 * fills from raw values and also calls the fee, odds and side helpers directly for their edge
 * cases. The second starts from a hand-written fill, so a fault in building one cannot hide a
 * fault in copying it.
 */
#include <gtest/gtest.h>

#include <optional>

#include "base/Decimal.h"
#include "common/TestSupport.h"
#include "polymarket/net/PolyCatalogueRecords.h"
#include "polymarket/stock/PolyFills.h"
#include "polymarket/stock/PolyOdds.h"

using namespace vexlane;

namespace {

using test::dec;

// Expected values computed with Python's decimal module, independently of the code under
// test.

TEST(PolyFillsTest, FillsPricedInOddsWithTheVenueFee)
{
    const MarketTerms open{dec("0.02"), false, Decimal(), true};
    const MarketTerms takerOnly{dec("0.02"), true, Decimal(), true};
    PolyFill taker = PolyFills::make(u"t1"_qs, u"o1"_qs, u"0xm"_qs, u"r"_qs, u"Yes"_qs, u"buy",
                                     dec("0.40"), Decimal(100), true, open, std::nullopt);
    // Odds are the inverse of the share price, 1 / 0.40 = 2.5, and the size is the money paid,
    // 0.40 * 100 = 40.00.
    EXPECT_EQ(taker.price, dec("2.5"));
    EXPECT_EQ(taker.size, dec("40.00"));
    // The fee is rate * shares * price * (1 - price): 0.02 * 100 * 0.40 * 0.60 = 0.48.
    EXPECT_EQ(taker.fee, dec("0.48"));
    EXPECT_EQ(taker.side, StockSide::Back);
    EXPECT_FALSE(taker.isMaker);
    // A maker pays the taker's fee only where the fee is not taker-only.
    EXPECT_EQ(PolyFills::fee(open, false, Decimal(100), dec("0.40")), dec("0.48"));
    EXPECT_EQ(PolyFills::fee(takerOnly, false, Decimal(100), dec("0.40")), Decimal());
    // At a price of 1 the factor (1 - price) is zero, so even a taker pays nothing.
    EXPECT_EQ(PolyFills::fee(open, true, Decimal(100), Decimal(1)), Decimal());
    EXPECT_EQ(PolyFills::fee(open, true, Decimal(), dec("0.4")), Decimal());
    const PolyFill maker = PolyFills::make(u"t2"_qs, {}, {}, {}, {}, u"sell", dec("0.37"),
                                           dec("12.5"), false, MarketTerms{}, std::nullopt);
    EXPECT_EQ(maker.side, StockSide::Lay);
    EXPECT_EQ(maker.price, dec("2.702703"));
    // 12.5 * 0.37 is 4.625, a tie at the third decimal, and it must not round up to 4.63.
    EXPECT_EQ(maker.size, dec("4.62"));
    EXPECT_EQ(maker.fee, Decimal());
    // Default terms carry no known fee, so the zero above must stay distinguishable from a market
    // that is really free.
    EXPECT_FALSE(maker.feeKnown);
    EXPECT_EQ(PolyOdds::of(Decimal(1)), std::nullopt);
    EXPECT_EQ(PolyFills::sideOf(u""), StockSide::Back);
}

TEST(PolyFillsTest, AFillIsATradeOfTheHistoryAndOfItsOrder)
{
    const QDateTime at(QDate(2026, 3, 30), QTime(12, 0), Qt::UTC);
    // The two flags differ, fee known false and maker true, so swapping them in a copy would fail
    // the checks below.
    const PolyFill fill{
        u"t1"_qs,   u"o1"_qs,     u"0xm"_qs,    u"r1"_qs,    u"Yes"_qs, StockSide::Lay,
        dec("2.5"), dec("40.00"), Decimal(100), dec("0.48"), false,     true,
        at};

    const StockTrade trade = PolyFills::toTrade(fill);
    EXPECT_EQ(trade.id, u"t1"_qs);
    EXPECT_EQ(trade.orderId, u"o1"_qs);
    EXPECT_EQ(trade.marketId, u"0xm"_qs);
    EXPECT_EQ(trade.runnerId, u"r1"_qs);
    EXPECT_EQ(trade.runnerTitle, u"Yes"_qs);
    EXPECT_EQ(trade.side, StockSide::Lay);
    EXPECT_EQ(trade.price, dec("2.5"));
    EXPECT_EQ(trade.size, dec("40.00"));
    EXPECT_EQ(trade.shares, Decimal(100));
    EXPECT_EQ(trade.fee, dec("0.48"));
    EXPECT_FALSE(trade.feeKnown);
    EXPECT_TRUE(trade.isMaker);
    EXPECT_EQ(trade.time, at);

    const StockOrderTrade leg = PolyFills::toLeg(fill);
    EXPECT_EQ(leg.id, u"t1"_qs);
    EXPECT_EQ(leg.side, StockSide::Lay);
    EXPECT_EQ(leg.price, dec("2.5"));
    EXPECT_EQ(leg.size, dec("40.00"));
    EXPECT_EQ(leg.fee, dec("0.48"));
    EXPECT_FALSE(leg.feeKnown);
    EXPECT_TRUE(leg.isMaker);
    EXPECT_EQ(leg.time, at);
}

} // namespace
