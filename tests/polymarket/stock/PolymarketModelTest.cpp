/*
 * These tests pin the arithmetic that lets one position show on both outcomes of a two-way market.
 * They start with the pure conversions: odds, stake and fee, then a token's probability and side.
 * From there they move up to a market, where a trade, order or draft put on one runner must appear
 * flipped on its opposite. A runner learns its opposite when the runner list is built, so the
 * market tests set their runners before they spread, apply or stage. The last tests cover building
 * runners from the venue's outcome lists and shortening market titles.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/TestSupport.h"
#include "base/Decimal.h"
#include "base/Error.h"
#include "polymarket/net/PolyBookRecords.h"
#include "polymarket/net/PolyCatalogueRecords.h"
#include "polymarket/stock/Complementary.h"
#include "polymarket/stock/PolyMarketNaming.h"
#include "polymarket/stock/PolyOdds.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "polymarket/stock/PolymarketLegs.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "polymarket/stock/PolymarketPositionBook.h"
#include "polymarket/stock/PolymarketRunner.h"
#include "polymarket/stock/PolyMarketMap.h"
#include "polymarket/stock/PolyOrderMap.h"
#include "polymarket/stock/PolymarketStock.h"

using namespace vexlane;

namespace {

using test::dec;

// Expected values below were computed with Python's decimal module, independently of the
// code under test.

TEST(PolymarketComplementaryTest, FlipPriceSizeAndFee)
{
    struct FlipCase {
        const char* odds;
        const char* flipped;
    };
    // Flipping goes through the probability 1 / odds, which snaps to a four-place price when it
    // lies close to one. For 1.01, 0.990099 becomes 0.9901, whose complement 0.0099 gives
    // 101.010101, where plain o / (o - 1) would give 101. For 7, 0.142857 is too far from 0.1429,
    // so the result is 7 / 6.
    const FlipCase flips[] = {
        {"2", "2"},          {"1.25", "5"}, // complement 0.2 on the grid
        {"3", "1.5"},                       // 0.666... is off the grid: o / (o - 1)
        {"1.6", "2.666667"}, {"1.01", "101.010101"}, {"100", "1.010101"},
        {"7", "1.166667"},   {"1.333333", "4"}, // 0.2499998 snaps to 0.25
    };
    for (const FlipCase& c : flips) {
        SCOPED_TRACE(c.odds);
        EXPECT_EQ(Complementary::flipPrice(dec(c.odds)), dec(c.flipped));
    }
    // Odds of 1 or less leave no complement to back or lay, so canFlip must say no and flipPrice
    // must throw rather than return a number.
    for (const char* odds : {"1", "0.5", "0", "-2"}) {
        SCOPED_TRACE(odds);
        EXPECT_FALSE(Complementary::canFlip(dec(odds)));
        EXPECT_THROW(Complementary::flipPrice(dec(odds)), ArgumentOutOfRangeException);
    }
    // A default Decimal is zero, which has no inverse.
    EXPECT_THROW(inverseOf(Decimal(), "p"), ArgumentOutOfRangeException);

    // The flipped stake is size * (odds - 1), what the original bet wins or risks beyond its own
    // stake: 10 at 3 becomes 20, 7.5 at 1.6 becomes 4.5, and at odds 1 nothing is left.
    EXPECT_EQ(Complementary::flipSize(Decimal(10), Decimal(3)), Decimal(20));
    EXPECT_EQ(Complementary::flipSize(Decimal(10), Decimal(1)), Decimal(0));
    EXPECT_EQ(Complementary::flipSize(dec("7.5"), dec("1.6")), dec("4.5"));

    // A whole leg flips its side, odds and stake together, while the last field, 0.1 here, is
    // carried over unchanged.
    const StockPositionLeg leg{StockSide::Lay, dec("1.6"), dec("7.5"), dec("0.1")};
    const StockPositionLeg flipped = Complementary::flip(leg);
    EXPECT_EQ(flipped,
              (StockPositionLeg{StockSide::Back, dec("2.666667"), dec("4.5"), dec("0.1")}));

    struct FeeCase {
        const char* amount;
        const char* odds;
        const char* rate;
        const char* fee;
    };
    // The fee is |amount| * rate * p * (1 - p) with p = 1 / odds. For 100 at 4 that is 100 * 0.02
    // * 0.25 * 0.75 = 0.375. The sign of the amount makes no difference, and odds of 1 give zero
    // because 1 - p is zero.
    const FeeCase fees[] = {
        {"-50", "2", "0.02", "0.25"}, {"100", "4", "0.02", "0.375"}, {"-50", "2", "0", "0"},
        {"-50", "1", "0.02", "0"},    {"0", "2", "0.02", "0"},
    };
    for (const FeeCase& c : fees) {
        SCOPED_TRACE(std::string(c.amount) + " @ " + c.odds + " rate " + c.rate);
        EXPECT_EQ(PolymarketPositionBook(dec(c.rate)).fee(dec(c.amount), dec(c.odds)), dec(c.fee));
    }
}

TEST(PolymarketLegsTest, NoTokenFoldsOntoTheYesRunner)
{
    // The entry with an empty token is dropped before the pair is judged, and the names match in
    // any letter case, so these three entries still make a Yes/No market.
    const PolymarketLegs yesNo = PolymarketLegs::of(
        {{u"111"_qs, u"YES"_qs}, {u""_qs, u"skipped"_qs}, {u"222"_qs, u"no"_qs}});
    ASSERT_TRUE(yesNo.yesNo());
    EXPECT_TRUE(yesNo.isRunner(u"111"));
    EXPECT_FALSE(yesNo.isRunner(u"222"));
    // The order counts: Yes has to come first, and there must be exactly two names. The runner is
    // the first token, so a reversed pair is not accepted.
    EXPECT_FALSE(PolymarketLegs::isYesNo({u"No"_qs, u"Yes"_qs}));
    EXPECT_FALSE(PolymarketLegs::isYesNo({u"Yes"_qs, u"No"_qs, u"Maybe"_qs}));
    const PolymarketLegs teams =
        PolymarketLegs::of({{u"1"_qs, u"Lions"_qs}, {u"2"_qs, u"Tigers"_qs}});

    struct Case {
        const char* name;
        const PolymarketLegs* legs;
        QString token;
        StockSide side;
        const char* p;
        PolymarketOnRunner expected;
    };
    // Folding swaps the side and takes 1 - p, so buying NO at 0.3 is laying YES at 0.7. At 0 and 1
    // the token keeps its own place, since the complement would be 1 or 0, and neither gives odds
    // that can be flipped. The given title is used just when the token matches none of the legs.
    const Case cases[] = {
        {"NO buy shows as a YES lay",
         &yesNo,
         u"222"_qs,
         StockSide::Back,
         "0.3",
         {u"111"_qs, u"YES"_qs, StockSide::Lay, dec("0.7")}},
        {"NO sell shows as a YES back",
         &yesNo,
         u"222"_qs,
         StockSide::Lay,
         "0.25",
         {u"111"_qs, u"YES"_qs, StockSide::Back, dec("0.75")}},
        {"NO at 0 stays",
         &yesNo,
         u"222"_qs,
         StockSide::Back,
         "0",
         {u"222"_qs, u"no"_qs, StockSide::Back, Decimal()}},
        {"NO at 1 stays",
         &yesNo,
         u"222"_qs,
         StockSide::Back,
         "1",
         {u"222"_qs, u"no"_qs, StockSide::Back, Decimal(1)}},
        {"YES keeps its side",
         &yesNo,
         u"111"_qs,
         StockSide::Lay,
         "0.4",
         {u"111"_qs, u"YES"_qs, StockSide::Lay, dec("0.4")}},
        {"two teams stay apart",
         &teams,
         u"2"_qs,
         StockSide::Back,
         "0.4",
         {u"2"_qs, u"Tigers"_qs, StockSide::Back, dec("0.4")}},
        {"unknown token keeps the given title",
         &teams,
         u"9"_qs,
         StockSide::Back,
         "0.4",
         {u"9"_qs, u"given"_qs, StockSide::Back, dec("0.4")}},
        {"no token",
         &yesNo,
         QString(),
         StockSide::Back,
         "0.4",
         {QString(), u"given"_qs, StockSide::Back, dec("0.4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PolymarketOnRunner got = c.legs->onRunner(c.token, u"given"_qs, c.side, dec(c.p));
        EXPECT_EQ(got.runnerId, c.expected.runnerId);
        EXPECT_EQ(got.title, c.expected.title);
        EXPECT_EQ(got.side, c.expected.side);
        EXPECT_EQ(got.probability, c.expected.probability);
    }
}

// Runners "1" (Alpha) and "2" (Beta), each the other's opposite.
void setTwoTeams(PolymarketMarket& market)
{
    // PolyMarketMap::runners also links the two as opposites; without that link the market would
    // have nothing to mirror onto.
    market.setRunners(
        PolyMarketMap::runners({std::make_shared<PolymarketRunner>(u"1"_qs, u"Alpha"_qs),
                                std::make_shared<PolymarketRunner>(u"2"_qs, u"Beta"_qs)}));
}

// A two-outcome market of two teams: each runner is the other's opposite.
class TwoRunnerMarketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        market.id = u"0xm"_qs;
        // The market name writes "vs." and the event name "vs"; the short name must still lose the
        // event part and come out as Moneyline.
        market.name = u"Alpha vs. Beta: Moneyline"_qs;
        market.eventName = u"Alpha vs Beta"_qs;
        market.feeRate = dec("0.02");
        setTwoTeams(market);
    }

    PolymarketMarket market;
};

TEST_F(TwoRunnerMarketTest, TradesAndOrdersShowOnBothOutcomes)
{
    ASSERT_EQ(market.runners().size(), 2);
    EXPECT_EQ(static_cast<PolymarketRunner&>(*market.runners()[0]).oppositeId, u"2"_qs);
    EXPECT_EQ(static_cast<PolymarketRunner&>(*market.runners()[1]).oppositeId, u"1"_qs);
    EXPECT_EQ(market.shortName(), u"Moneyline"_qs);

    auto trade = std::make_shared<StockTrade>();
    trade->id = u"t1"_qs;
    trade->runnerId = u"1"_qs;
    trade->side = StockSide::Back;
    trade->price = Decimal(3);
    trade->size = Decimal(10);
    trade->fee = dec("0.05");
    const QList<StockTradeSpread> trades = market.spread(trade);
    ASSERT_EQ(trades.size(), 2);
    // The first entry holds the caller's own trade object, so later changes to the trade show
    // through it. The mirror in the second entry is a separate object.
    EXPECT_EQ(trades[0].trade, trade);
    const StockTrade& mirror = *trades[1].trade;
    EXPECT_EQ(trades[1].runner->id, u"2"_qs);
    EXPECT_EQ(mirror.id, u"t1~"_qs);
    EXPECT_EQ(mirror.runnerTitle, u"Beta"_qs);
    EXPECT_EQ(mirror.side, StockSide::Lay);
    // Back 10 at 3 wins 20 or loses 10. Lay 20 at 1.5 on the other runner loses 20 * 0.5 = 10 or
    // wins 20, which is the same result seen from the other side. The fee is copied, not scaled.
    EXPECT_EQ(mirror.price, dec("1.5"));
    EXPECT_EQ(mirror.size, Decimal(20));
    EXPECT_EQ(mirror.fee, dec("0.05"));

    // A runner id the market does not know gives an empty list, not even the original trade.
    trade->runnerId = u"9"_qs;
    EXPECT_TRUE(market.spread(trade).isEmpty());

    auto order = std::make_shared<StockOrder>();
    order->id = u"o1"_qs;
    order->runnerId = u"1"_qs;
    order->side = StockSide::Lay;
    order->price = dec("2.5");
    order->size = Decimal(10);
    order->matched = Decimal(4);
    order->remaining = Decimal(6);
    order->averagePrice = Decimal(1);
    order->status = StockOrderStatus::PartiallyMatched;
    const QList<StockOrderSpread> orders = market.spread(order);
    ASSERT_EQ(orders.size(), 2);
    // Unlike a mirrored trade, a mirrored order keeps the real order id, and just the spread's key
    // gets the "~", so the two rows stay distinct yet point to one order.
    EXPECT_EQ(orders[1].key, u"o1~"_qs);
    const StockOrder& flipped = *orders[1].order;
    EXPECT_EQ(flipped.id, u"o1"_qs);
    EXPECT_EQ(flipped.runnerId, u"2"_qs);
    EXPECT_EQ(flipped.side, StockSide::Back);
    // 2.5 is a probability of 0.4, so the other side is 1 / 0.6. Each amount is scaled by 2.5 - 1
    // = 1.5: 10, 4 and 6 become 15, 6 and 9, and matched plus remaining still equals the size.
    EXPECT_EQ(flipped.price, dec("1.666667"));
    EXPECT_EQ(flipped.size, Decimal(15));
    EXPECT_EQ(flipped.matched, Decimal(6));
    EXPECT_EQ(flipped.remaining, Decimal(9));
    EXPECT_EQ(flipped.closed, std::nullopt);
    // The average price of 1 set above cannot be flipped, so the mirror leaves it out instead of
    // failing as a whole.
    EXPECT_EQ(flipped.averagePrice, std::nullopt);
    EXPECT_EQ(flipped.status, StockOrderStatus::PartiallyMatched);

    // When the order's own price cannot be flipped there is no mirror, and the original stands
    // alone.
    order->price = Decimal(1);
    EXPECT_EQ(market.spread(order).size(), 1);

    // Applied through the market, the mirror lands on the other runner.
    order->price = dec("2.5");
    market.apply(order);
    EXPECT_TRUE(market.runner(u"2"_qs)->orders().contains(u"o1~"_qs));
}

// A back on one outcome wins the shares it bought less its stake, and its mirror on the other
// outcome loses exactly that: the odds' 6-place rounding never shows, however large the
// stake. Expected wins are stake / p - stake (Python's decimal module).
TEST(PolymarketPositionTest, BothOutcomesAgreeToTheCentAtAnySize)
{
    // In the second row 9.615385 stands for the price 0.104, so the win is 99999.99 / 0.104 -
    // 99999.99 = 861538.38 to two places; multiplying by the rounded odds would give 861538.41.
    // Twice the win is 1723076.75, not 2 * 861538.38, because rounding comes last.
    const struct {
        const char* odds;
        const char* stake;
        const char* win;
        const char* twice; // two such stakes, rounded once
    } cases[] = {
        {"7.29927", "13.70", "86.30", "172.60"},
        {"9.615385", "99999.99", "861538.38", "1723076.75"},
        {"3.003003", "5000", "10015.02", "20030.03"},
        {"1.754386", "20000", "15087.72", "30175.44"},
        {"10000", "2.5", "24997.50", "49995.00"},
        {"1.0001", "123456.78", "12.35", "24.69"},
        {"3", "10", "20", "40"}, // off the price grid: the odds as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.odds) + " x " + c.stake);
        PolymarketMarket market;
        setTwoTeams(market);
        auto trade = std::make_shared<StockTrade>();
        trade->id = u"t1"_qs;
        trade->runnerId = u"1"_qs;
        trade->side = StockSide::Back;
        trade->price = dec(c.odds);
        trade->size = dec(c.stake);
        ASSERT_EQ(market.apply(trade).size(), 2);
        const StockPnl alpha = market.runner(u"1"_qs)->position();
        const StockPnl beta = market.runner(u"2"_qs)->position();
        EXPECT_EQ(alpha.ifWin.round(2), dec(c.win));
        // The stake lost on the backed runner is compared without rounding, while the mirrored
        // figures come out of a division and are compared to two places.
        EXPECT_EQ(alpha.ifLose, -dec(c.stake));
        EXPECT_EQ(beta.ifLose.round(2), dec(c.win));
        EXPECT_EQ(beta.ifWin.round(2), -dec(c.stake));
        // A draft of the same stake staged on Alpha shows the same on Beta.
        market.stage(u"1"_qs, {{StockSide::Back, dec(c.odds), dec(c.stake), Decimal()}});
        // expected() adds the staged draft to the position already applied, hence two stakes.
        const StockPnl staged = market.runner(u"2"_qs)->expected();
        EXPECT_EQ(staged.ifLose.round(2), dec(c.twice));
        EXPECT_EQ(staged.ifWin.round(2), -dec(c.stake) * Decimal(2));
    }
}

TEST_F(TwoRunnerMarketTest, StagedDraftsShowFlippedOnTheOtherOutcome)
{
    // The second draft has odds of 1, so it stays on its own runner but is left out of the other's
    // list rather than making the call throw.
    market.stage(u"1"_qs, {{StockSide::Back, Decimal(3), Decimal(10), Decimal()},
                           {StockSide::Back, Decimal(1), Decimal(5), Decimal()}});
    const QList<StockPositionLeg> onOther = market.stagedFor(*market.runner(u"2"_qs));
    ASSERT_EQ(onOther.size(), 1);
    EXPECT_EQ(onOther[0], (StockPositionLeg{StockSide::Lay, dec("1.5"), Decimal(20), Decimal()}));
    EXPECT_EQ(market.stagedFor(*market.runner(u"1"_qs)).size(), 2);
    // The position book takes its rate from the market's feeRate, set in SetUp.
    EXPECT_EQ(static_cast<const PolymarketPositionBook&>(market.positions()).feeRate(),
              dec("0.02"));
}

TEST(PolymarketMarketTest, YesNoMarketShowsOneRunner)
{
    // A Yes/No pair gives a single runner for the Yes token, which still remembers the No token as
    // its opposite.
    const QList<StockRunnerPtr> yesNo =
        PolyMarketMap::buildOutcomes(u"[\"Yes\",\"No\"]"_qs, u"[\"111\",\"222\"]"_qs);
    ASSERT_EQ(yesNo.size(), 1);
    EXPECT_EQ(yesNo[0]->id, u"111"_qs);
    EXPECT_EQ(static_cast<PolymarketRunner&>(*yesNo[0]).oppositeId, u"222"_qs);
    // Names and tokens are paired by position, so lists of different lengths, text that is not a
    // JSON array, and absent values all give no runners instead of a partial market.
    EXPECT_EQ(PolyMarketMap::buildOutcomes(u"[\"A\",\"B\",\"C\"]"_qs, u"[\"1\",\"2\"]"_qs).size(),
              0);
    EXPECT_EQ(PolyMarketMap::buildOutcomes(u"Yes, No"_qs, u"[\"1\",\"2\"]"_qs).size(), 0);
    EXPECT_EQ(PolyMarketMap::buildOutcomes(std::nullopt, std::nullopt).size(), 0);

    PolymarketMarket market;
    market.setRunners(yesNo);
    auto trade = std::make_shared<StockTrade>();
    trade->id = u"t"_qs;
    trade->runnerId = u"111"_qs;
    trade->price = Decimal(2);
    trade->size = Decimal(5);
    // The NO token has no runner here: nothing to mirror onto.
    EXPECT_EQ(market.spread(trade).size(), 1);
}

TEST(PolymarketNamingTest, TitlesWithoutTheFixture)
{
    EXPECT_EQ(PolyMarketNaming::strip(u"Alpha vs. Beta: Moneyline", u"Alpha vs Beta"),
              u"Moneyline"_qs);
    // When the title is nothing but the event name, stripping would leave no text, so a fixed name
    // is shown.
    EXPECT_EQ(PolyMarketNaming::display(u"Alpha vs Beta", u"Alpha vs Beta"), u"Match Odds"_qs);
    EXPECT_EQ(PolyMarketNaming::strip(u"", u"Alpha vs Beta"), QString());
    // With no event to remove, just the surrounding spaces go.
    EXPECT_EQ(PolyMarketNaming::strip(u"  Who wins? ", u""), u"Who wins?"_qs);
    EXPECT_EQ(PolyMarketNaming::resolve(u"Total Goals Over/Under 2.5", u"A vs B"),
              StockMarketKind::Totals);
    EXPECT_EQ(PolyMarketNaming::resolve(u"Set Handicap", u"A vs B"), StockMarketKind::Handicap);
    EXPECT_EQ(PolyMarketNaming::resolve(u"Tournament Winner", u"A vs B"), StockMarketKind::Winner);
    EXPECT_EQ(PolyMarketNaming::resolve(u"First corner", u"A vs B"), StockMarketKind::Other);
}

} // namespace
