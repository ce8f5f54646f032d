/*
 * Checks the fixed Betfair price table and the ladders made from it. The first test walks the
 * table against a separate list of bands, so an error in one is caught by the other; the others
 * check single prices, steps across a band's edge, and that two markets get equal ladders under
 * their own ids.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "base/Decimal.h"
#include "betfair/stock/BetfairTicks.h"
#include "stock/StockLadder.h"

using namespace vexlane;

namespace {

using test::dec;

// Betfair's published price increments: from, below, step, and how many prices the band holds.
struct Band {
    const char* from;
    const char* below;
    const char* step;
    int count;
};
// Each band starts where the one before ends. The counts add up to 349; the closing price 1000
// lies in no band and makes 350.
const Band kPublished[] = {
    {"1.01", "2", "0.01", 99}, {"2", "3", "0.02", 50}, {"3", "4", "0.05", 20},
    {"4", "6", "0.1", 20},     {"6", "10", "0.2", 20}, {"10", "20", "0.5", 20},
    {"20", "30", "1", 10},     {"30", "50", "2", 10},  {"50", "100", "5", 10},
    {"100", "1000", "10", 90},
};

TEST(BetfairTicksTest, TableFollowsThePublishedIncrements)
{
    const QList<Decimal>& prices = BetfairTicks::prices();
    ASSERT_EQ(prices.size(), 350);
    EXPECT_EQ(prices[0], dec("1.01"));
    EXPECT_EQ(prices[99], dec("2"));
    // Equal by value to 2, yet it must print with two decimals.
    EXPECT_EQ(prices[99].toString(), u"2.00"_qs);
    EXPECT_EQ(prices[349], dec("1000"));

    qsizetype i = 0;
    for (const Band& band : kPublished) {
        SCOPED_TRACE(band.from);
        EXPECT_EQ(prices[i], dec(band.from));
        int inBand = 0;
        while (i < prices.size() && prices[i] < dec(band.below)) {
            // Reading i + 1 stays within the table: the last price, 1000, is not below any band's
            // limit, so the loop stops at 349. At a band's end the old step still holds, as from
            // 1.99 to 2.
            EXPECT_EQ(prices[i + 1] - prices[i], dec(band.step))
                << prices[i].toString().toStdString();
            ++inBand;
            ++i;
        }
        EXPECT_EQ(inBand, band.count);
    }
    EXPECT_EQ(i, 349);
}

TEST(BetfairTicksTest, PricesOnAndOffTheLadder)
{
    const auto ladder = BetfairTicks::ladder(u"1.2"_qs);
    for (const char* on : {"1.99", "2.02", "3.05", "5.9", "9.8", "19.5", "29", "48", "95", "990"})
        EXPECT_TRUE(ladder->contains(dec(on))) << on;
    // These fall between two steps, as 2.01 does between 2 and 2.02, or outside the range of 1.01
    // to 1000.
    for (const char* off : {"2.01", "4.05", "6.1", "995", "1", "1010"})
        EXPECT_FALSE(ladder->contains(dec(off))) << off;
}

TEST(BetfairTicksTest, EveryMarketGetsTheWholeTable)
{
    const auto a = BetfairTicks::ladder(u"1.1"_qs);
    const auto b = BetfairTicks::ladder(u"1.2"_qs);
    EXPECT_EQ(a->marketId(), u"1.1"_qs);
    EXPECT_EQ(b->marketId(), u"1.2"_qs);
    EXPECT_EQ(a->count(), 350);
    EXPECT_EQ(a->prices(), b->prices());
    EXPECT_EQ(a->getNext(dec("1.99"), 1), dec("2"));
    EXPECT_EQ(a->getNext(dec("2"), 1), dec("2.02"));
}

} // namespace
