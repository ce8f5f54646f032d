/*
 * Checks the static mappings from the venue's market data to the adapter's own terms: tick sizes
 * to ladders of decimal odds, token lists to titles and opposite tokens, an event's runners to
 * their display order, and a market's fee fields to its terms. Inputs are built by hand in each
 * test and results compared at once, so no server, clock or shared state is involved.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "base/Decimal.h"
#include "polymarket/net/PolyBookRecords.h"
#include "polymarket/stock/PolyMarketMap.h"
#include "stock/StockLadder.h"

using namespace vexlane;

namespace {

using test::dec;

TEST(PolyMarketMapTest, TickLadderAndConditionIds)
{
    // Prices are 1 over a probability: a tick of 0.01 gives the 99 probabilities from 0.01 to
    // 0.99. They ascend as odds, from 1/0.99 = 1.010101 and 1/0.98 = 1.020408 up to 1/0.01 = 100.
    const auto ladder = PolyMarketMap::tickLadder(u"0xm"_qs, dec("0.01"));
    ASSERT_TRUE(ladder);
    ASSERT_EQ(ladder->count(), 99);
    EXPECT_EQ(ladder->prices().front(), dec("1.010101"));
    EXPECT_EQ(ladder->prices()[1], dec("1.020408"));
    EXPECT_EQ(ladder->prices().back(), Decimal(100));
    EXPECT_EQ(PolyMarketMap::tickLadder(u"0xm"_qs, dec("0.001"))->count(), 999);
    EXPECT_EQ(PolyMarketMap::tickLadder(u"0xm"_qs, dec("0.5"))->prices(),
              std::vector<Decimal>{Decimal(2)});
    // A tick of 0, or of 1, which leaves no probability strictly between 0 and 1, gives a null
    // ladder, so callers must test the pointer.
    EXPECT_EQ(PolyMarketMap::tickLadder(u"0xm"_qs, Decimal()), nullptr);
    EXPECT_EQ(PolyMarketMap::tickLadder(u"0xm"_qs, Decimal(1)), nullptr);

    EXPECT_TRUE(PolyMarketMap::isConditionId(u"0X1"_qs));
    EXPECT_FALSE(PolyMarketMap::isConditionId(u"0"_qs));
    EXPECT_FALSE(PolyMarketMap::isConditionId(u"x0"_qs));
}

TEST(PolyMarketMapTest, TitlesAndComplementsOfTokens)
{
    const QList<ClobToken> three{
        {u"1"_qs, u"A"_qs, {}}, {u"2"_qs, u"B"_qs, {}}, {u"3"_qs, u"C"_qs, {}}};
    // A complement exists only in a pair: with three tokens there is no single opposite, so the
    // answer is nullopt until mid(0, 2) cuts the list to two.
    EXPECT_EQ(PolyMarketMap::complement(three, u"1"_qs), std::nullopt);
    EXPECT_EQ(PolyMarketMap::complement(three.mid(0, 2), u"1"_qs), u"2"_qs);
    EXPECT_EQ(PolyMarketMap::titleOf(three, u"3"_qs), u"C"_qs);
}

TEST(PolyMarketMapTest, EventRunnerOrder)
{
    const auto runner = [](const char* title, const char* price) {
        PolyMarketMap::EventRunner r;
        r.title = QString::fromLatin1(title);
        r.yesPrice = dec(price);
        return r;
    };
    const auto titles = [](const QList<PolyMarketMap::EventRunner>& list) {
        QStringList out;
        for (const auto& r : list)
            out.append(r.title);
        return out.join(u'|');
    };
    // The event's title sets the order and the draw goes between the two sides; by price alone
    // Arsenal (0.3) would come before the draw (0.2).
    EXPECT_EQ(titles(PolyMarketMap::orderRunners({runner("Arsenal", "0.3"),
                                                  runner("Draw (Arsenal vs Chelsea)", "0.2"),
                                                  runner("Chelsea", "0.5")},
                                                 u"Chelsea vs Arsenal"_qs)),
              u"Chelsea|Draw (Arsenal vs Chelsea)|Arsenal"_qs);
    // With no title and no draw the highest YES price leads, and B and D, equal at 0.4, keep the
    // order they were given in.
    EXPECT_EQ(
        titles(PolyMarketMap::orderRunners(
            {runner("A", "0.1"), runner("B", "0.4"), runner("C", "0.2"), runner("D", "0.4")}, {})),
        u"B|D|C|A"_qs);
    // With a draw in the middle and no title the given order stands; by price it would be Drawn,
    // A, B.
    EXPECT_EQ(titles(PolyMarketMap::orderRunners(
                  {runner("B", "0.1"), runner("Drawn", "0.4"), runner("A", "0.2")}, {})),
              u"B|Drawn|A"_qs);
}

TEST(PolyMarketMapTest, AMarketsFeeTermsAreItsScheduleOnlyWhereFeesAreOn)
{
    GammaMarket market;
    market.feeSchedule = PolyFeeSchedule{dec("0.03"), std::nullopt, std::nullopt, std::nullopt};
    // The schedule's 0.03 is ignored while feesEnabled is unset: the rate and the rebate are both
    // zero.
    EXPECT_EQ(PolyMarketMap::marketTerms(market), (MarketTerms{Decimal(), true, Decimal(), true}));
    market.feesEnabled = true;
    market.feeSchedule->takerOnly = false;
    market.feeSchedule->rebateRate = dec("0.2");
    EXPECT_EQ(PolyMarketMap::marketTerms(market),
              (MarketTerms{dec("0.03"), false, dec("0.2"), true}));
}

} // namespace
