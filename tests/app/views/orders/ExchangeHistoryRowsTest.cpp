// The Betfair and BetDex nodes of the trade history: which groups and fills are an
// exchange's, the sport of a group, a Betfair group's settled result net of the market's
// commission, a BetDex group's settled sum or, while it is open, its result if each traded
// outcome wins, and the side words of the fills.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "ExchangeRecords.h"
#include "OrdersRecords.h"
#include "app/views/orders/betdex/BetDexHistoryGroupViewModel.h"
#include "app/views/orders/betdex/BetDexHistoryRows.h"
#include "app/views/orders/betfair/BetfairHistoryGroupViewModel.h"
#include "app/views/orders/betfair/BetfairHistoryRows.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

using test::kSport;

/// A settled (profit given) or open (nullptr) Betfair bet of the market's `commission`.
StockTradePtr bet(const char* profit, const char* commission = "0")
{
    auto t = std::make_shared<BetfairTrade>();
    t->id = u"b"_s;
    t->marketId = u"1.1"_s;
    // The unset profit is what makes the bet open; passing "0" gives a settled bet that broke
    // even.
    if (profit)
        t->profit = dec(profit);
    t->commission = dec(commission);
    return t;
}

/// A BetDex trade on `runner` (back unless `lay`), settled when `settlement` is given.
StockTradePtr historyRowFill(const QString& runner, const char* price, const char* size,
                             const char* settlement = nullptr, StockSide side = StockSide::Back)
{
    auto t = std::make_shared<betdex::BetDexTrade>();
    t->id = u"t"_s;
    t->marketId = u"m"_s;
    t->runnerId = runner;
    // An empty runner leaves the title empty too; otherwise the outcome lines carry this title, so
    // runner R1 shows as "Team R1".
    t->runnerTitle = runner.isEmpty() ? QString() : u"Team "_s + runner;
    t->side = side;
    t->price = dec(price);
    t->size = dec(size);
    if (settlement)
        t->profitLoss = dec(settlement);
    return t;
}

// Flattens the lines to "title amount" strings so that one comparison covers names, figures and
// order.
QStringList lineTitles(const BetDexExposureList& lines)
{
    QStringList out;
    for (const BetDexExposureRow& line : lines.rows())
        out.append(line.title + u' ' + line.amountText);
    return out;
}

TEST(ExchangeHistoryRowsTest, WhichTradesAreAnExchanges)
{
    const StockTradePtr plain = std::make_shared<StockTrade>();
    const StockTradePtr betfair = bet("1");
    const StockTradePtr betDex = historyRowFill(u"R"_s, "2", "1");
    struct Case {
        const char* name;
        QList<StockTradePtr> trades;
        bool isBetfair;
        bool isBetDex;
    };
    // A list belongs to an exchange only if it is not empty and each trade in it is that
    // exchange's. The odd trade comes last in the mixed cases, so a check of the first trade alone
    // would fail them; such lists belong to neither exchange.
    const Case cases[] = {
        {"Empty", {}, false, false},
        {"Plain", {plain}, false, false},
        {"TwoBetfair", {betfair, bet("2")}, true, false},
        {"BetfairAndOther", {betfair, bet("2"), plain}, false, false},
        {"BetDex", {betDex}, false, true},
        {"BetDexAndBetfair", {betDex, betfair}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BetfairHistoryRows::isBetfair(c.trades), c.isBetfair);
        EXPECT_EQ(BetDexHistoryRows::isBetDex(c.trades), c.isBetDex);
    }
    // The factories answer null for a trade that is not theirs, so their result has to be checked
    // before use.
    EXPECT_EQ(BetfairHistoryRows::createTrade(u"m"_s, *betDex, test::kOrdersZone, nullptr), nullptr);
    EXPECT_EQ(BetDexHistoryRows::createTrade(u"m"_s, *betfair, test::kOrdersZone, nullptr), nullptr);
    EXPECT_EQ(BetDexHistoryRows::createTrade(u"m"_s, *plain, test::kOrdersZone, nullptr), nullptr);
}

TEST(ExchangeHistoryRowsTest, SideWords)
{
    struct Case {
        StockSide side;
        QString betfair;
        QString betDex;
    };
    const Case cases[] = {{StockSide::Back, u"BACK"_s, u"BACK"_s},
                          {StockSide::Lay, u"LAY"_s, u"LAY"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.side));
        StockTradePtr betfair = bet("1");
        betfair->side = c.side;
        // Created with a null parent, the node has no QObject owner, so the unique_ptr must delete
        // it.
        std::unique_ptr<HistoryNodeViewModel> betfairNode(
            BetfairHistoryRows::createTrade(u"m"_s, *betfair, test::kOrdersZone, nullptr));
        ASSERT_NE(betfairNode, nullptr);
        betfairNode->setFill(*betfair);
        EXPECT_EQ(betfairNode->sideText(), c.betfair);
        EXPECT_TRUE(betfairNode->isTrade());
        StockTradePtr betDex = historyRowFill(u"R"_s, "2", "1", nullptr, c.side);
        std::unique_ptr<HistoryNodeViewModel> betDexNode(
            BetDexHistoryRows::createTrade(u"m"_s, *betDex, test::kOrdersZone, nullptr));
        ASSERT_NE(betDexNode, nullptr);
        betDexNode->setFill(*betDex);
        EXPECT_EQ(betDexNode->sideText(), c.betDex);
    }
}

TEST(ExchangeHistoryRowsTest, BetfairSettlementIsNetOfTheMarketsCommission)
{
    struct Case {
        const char* name;
        QList<StockTradePtr> trades;
        bool settled;
        QString value; // the node's value text after the fill
        bool up;
    };
    // WinAndLoss is 5.00 - 2.00 - 0.15 = 2.85; taking the commission from each bet would give
    // 2.70. In NetLoss the commission deepens the loss: -1 - 0.5 = -1.50. Even lands on exactly
    // zero, which counts as up.
    const Case cases[] = {
        // The commission of the first bet is the market's, taken once.
        {"WinAndLoss", {bet("5.00", "0.15"), bet("-2.00", "0.15")}, true, u"+$2.85"_s, true},
        {"NetLoss", {bet("-1", "0.5")}, true, u"-$1.50"_s, false},
        {"Even", {bet("0.15", "0.15")}, true, u"+$0.00"_s, true},
        // One bet without a profit: not settled, the tree's own figure stays.
        {"OneOpen", {bet("5.00", "0.15"), bet(nullptr)}, false, u"-$7.00"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<HistoryNodeViewModel> node(
            BetfairHistoryRows::createGroup(u"1.1"_s, test::kOrdersZone, nullptr));
        auto* group = qobject_cast<BetfairHistoryGroupViewModel*>(node.get());
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isGroup());
        // A figure that none of the cases' own sums gives, so OneOpen can show that fill() left it
        // alone and the settled cases that it was overwritten.
        group->setSettlement(dec("-7"), dec("4")); // as the tree settled it
        BetfairHistoryRows::fill(*group, c.trades);
        EXPECT_EQ(group->isSettled(), c.settled);
        EXPECT_EQ(group->valueText(), c.value);
        EXPECT_EQ(group->isUp(), c.up);
    }
}

TEST(ExchangeHistoryRowsTest, GroupSport)
{
    // The static cast is valid because bet() makes nothing but BetfairTrade records.
    auto first = std::static_pointer_cast<BetfairTrade>(bet("1"));
    auto second = std::static_pointer_cast<BetfairTrade>(bet("1"));
    second->sportId = u"2"_s;
    second->sportName = u"Tennis"_s;
    BetfairHistoryGroupViewModel betfair(u"1.1"_s, test::kOrdersZone);
    BetfairHistoryRows::fill(betfair, {first}); // no sport: the defaults stay
    EXPECT_FALSE(betfair.hasSportPicture());
    EXPECT_EQ(betfair.sportIcon(), u"CircleDot"_s);
    // The first trade still has no sport, so the group must look on to the second; stopping at the
    // first would leave the picture empty.
    BetfairHistoryRows::fill(betfair, {first, second});
    EXPECT_EQ(betfair.sportPicture(), kSport + u"2.svg"_s);

    auto open = std::static_pointer_cast<betdex::BetDexTrade>(historyRowFill(u"R"_s, "2", "1"));
    open->sportId = u"FOOTBALL"_s;
    BetDexHistoryGroupViewModel betDex(u"m"_s, test::kOrdersZone);
    // The sport again sits on the second trade only. Here the id is a word, FOOTBALL, which has to
    // lead to the same kind of numbered picture file as Betfair's ids do.
    BetDexHistoryRows::fill(betDex, {historyRowFill(u"R"_s, "2", "1"), open});
    EXPECT_EQ(betDex.sportPicture(), kSport + u"1.svg"_s);
    EXPECT_EQ(betDex.sportIcon(), u"Goal"_s);
}

TEST(ExchangeHistoryRowsTest, BetDexSettledSumOrOutcomeLines)
{
    struct Case {
        const char* name;
        QList<StockTradePtr> trades;
        bool settled;
        QString value;
        // Stays empty for a settled group, whose single sum takes the place of the outcome lines.
        QStringList lines;
    };
    // A back of size s at price p wins s * (p - 1) or loses s; a lay has the signs turned. One
    // trade without a settlement keeps the whole group open, and in OneOpen the 5 already settled
    // on R1 does not enter its line, which is still 20 - 10 = 10. The trade without a runner in
    // NoRunnerAddsNoLine changes no other line either: R1 stays at 20, not 10. In
    // FirstAppearanceOrder R2 is traded twice but has one line, at the place of its first trade.
    const Case cases[] = {
        {"Settled",
         {historyRowFill(u"R1"_s, "3", "10", "5"), historyRowFill(u"R2"_s, "2", "10", "-2")},
         true,
         u"+$3.00"_s,
         {}},
        // A trade without a runner counts for the settled test, adds no line.
        {"SettledNoRunner", {historyRowFill(QString(), "3", "10", "-1.5")}, true, u"-$1.50"_s, {}},
        {"OneOpen",
         {historyRowFill(u"R1"_s, "3", "10", "5"), historyRowFill(u"R2"_s, "2", "10")},
         false,
         u"-$9.00"_s,
         {u"Team R1 +$10.00"_s, u"Team R2 +$0.00"_s}},
        // R1: 20 / -10, R2: 10 / -10; lose total -20; R1 = 20 - 20 + 10, R2 = 10 - 20 + 10.
        {"TwoBacks",
         {historyRowFill(u"R1"_s, "3.0", "10"), historyRowFill(u"R2"_s, "2.0", "10")},
         false,
         u"-$9.00"_s,
         {u"Team R1 +$10.00"_s, u"Team R2 +$0.00"_s}},
        {"FirstAppearanceOrder",
         {historyRowFill(u"R2"_s, "2.0", "10"), historyRowFill(u"R1"_s, "3.0", "10"),
          historyRowFill(u"R2"_s, "2.0", "0")},
         false,
         u"-$9.00"_s,
         {u"Team R2 +$0.00"_s, u"Team R1 +$10.00"_s}},
        // Price 1 or less and size 0 fold to nothing; the outcome is still listed.
        {"PriceOne",
         {historyRowFill(u"R1"_s, "3.0", "10"), historyRowFill(u"R2"_s, "1.0", "10")},
         false,
         u"-$9.00"_s,
         {u"Team R1 +$20.00"_s, u"Team R2 -$10.00"_s}},
        {"NoRunnerAddsNoLine",
         {historyRowFill(u"R1"_s, "3.0", "10"), historyRowFill(QString(), "2.0", "10")},
         false,
         u"-$9.00"_s,
         {u"Team R1 +$20.00"_s}},
        // A lay of 10 at 3: wins -20 if the outcome wins, +10 if it loses.
        {"Lay",
         {historyRowFill(u"R1"_s, "3.0", "10", nullptr, StockSide::Lay)},
         false,
         u"-$9.00"_s,
         {u"Team R1 -$20.00"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<HistoryNodeViewModel> node(
            BetDexHistoryRows::createGroup(u"m"_s, test::kOrdersZone, nullptr));
        auto* group = qobject_cast<BetDexHistoryGroupViewModel*>(node.get());
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isGroup());
        // The tester is in place before the lines are first set, so it watches the old line go in
        // and out as well as the new ones.
        QAbstractItemModelTester tester(group->exposureModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        // -9 is what an open group must still show after fill(), which writes a sum of its own
        // only when all trades are settled.
        group->setSettlement(dec("-9"), dec("1"));
        // A leftover line that each case must lose: an open group replaces it with its own
        // outcomes, a settled one drops it and puts nothing in its place.
        group->setExposures({BetDexExposureRow::of(u"Old"_s, dec("1"))});
        BetDexHistoryRows::fill(*group, c.trades);
        EXPECT_EQ(group->isSettled(), c.settled);
        EXPECT_EQ(group->isOpen(), !c.settled);
        EXPECT_EQ(group->valueText(), c.value);
        EXPECT_EQ(lineTitles(group->exposures()), c.lines);
    }
}

TEST(ExchangeHistoryRowsTest, ABetDexGroupSettlesBetweenTwoFills)
{
    BetDexHistoryGroupViewModel group(u"m"_s, test::kOrdersZone);
    BetDexHistoryRows::fill(group, {historyRowFill(u"R1"_s, "3", "10")});
    EXPECT_TRUE(group.isOpen());
    // Spied on from here, after the open fill, so the count covers only the step from open to
    // settled.
    QSignalSpy settled(&group, &BetDexHistoryGroupViewModel::isSettledChanged);
    // The same trade, now with its settlement: refilling the existing group has to be enough to
    // settle it.
    BetDexHistoryRows::fill(group, {historyRowFill(u"R1"_s, "3", "10", "20")});
    EXPECT_EQ(settled.count(), 1);
    EXPECT_FALSE(group.isOpen());
    EXPECT_EQ(group.valueText(), u"+$20.00"_s);
    // Settling also clears the outcome line that the first fill made.
    EXPECT_EQ(group.exposures().count(), 0);
}

} // namespace
} // namespace vexlane
