// The BetDex rows of the Positions and Open sections: the outcome lines and their texts,
// lines left untouched while nothing of them changed, and the orders
// gathered under one node per market, newest first, by the real open-orders list.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include "ExchangeRecords.h"
#include "OrdersRecords.h"
#include "OrdersFakes.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/views/orders/PositionsViewModel.h"
#include "app/views/orders/betdex/BetDexOpenOrderGroupViewModel.h"
#include "app/views/orders/betdex/BetDexOpenOrderRows.h"
#include "app/views/orders/betdex/BetDexPositionRowViewModel.h"
#include "app/views/orders/betdex/BetDexPositionRows.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::betDexOrder;
using test::dec;
using test::ordersUtc;

using test::kSport;

// Builds the lines through a whole position record, whose ids and titles do not matter here. The
// record is temporary, and the caller gets its own copy of the list.
QList<betdex::BetDexExposure> outcomes(const QList<std::pair<QString, const char*>>& lines)
{
    return test::betDexPosition(u"m"_s, QString(), QString(), lines)->exposures;
}

// Puts all that a line shows into one string, so a whole list can be compared at once: the title
// "Up" with 2.345 reads "Up +$2.35 up". The last word appears only when isUp is set.
QStringList lineTexts(const BetDexExposureList& lines)
{
    QStringList out;
    for (const BetDexExposureRow& line : lines.rows())
        out.append(line.title + u' ' + line.amountText + (line.isUp ? u" up"_s : QString()));
    return out;
}

TEST(BetDexRowsTest, OutcomeLineTexts)
{
    BetDexPositionRowViewModel row(u"m"_s, QString(), test::kOrdersZone);
    // The sign and the direction come from the exact amount, not the rounded one: -0.004 is shown
    // as -$0.00 and is not up, while an exact zero gets a plus and counts as up. A tie rounds away
    // from zero, 2.345 to 2.35, where rounding to even would give 2.34.
    row.setExposures(outcomes({{u"Even"_s, "0"},
                               {u"TinyLoss"_s, "-0.004"},
                               {u"Up"_s, "2.345"},
                               {u"Half"_s, "12.5"},
                               {u"Down"_s, "-3"}}));
    EXPECT_EQ(lineTexts(row.exposures()),
              (QStringList{u"Even +$0.00 up"_s, u"TinyLoss -$0.00"_s, u"Up +$2.35 up"_s,
                           u"Half +$12.50 up"_s, u"Down -$3.00"_s}));
}

// The model has two answers to new outcomes: a full reset, or nothing at all. It never reports
// single changed lines, so dataChanged stays at zero in every case.
TEST(BetDexRowsTest, LinesAreRebuiltOnlyWhenATitleAnAmountOrTheOrderChanges)
{
    const QList<std::pair<QString, const char*>> base = {{u"Home"_s, "1.50"}, {u"Away"_s, "-2"}};
    struct Case {
        const char* name;
        QList<std::pair<QString, const char*>> next;
        bool rebuilt;
    };
    // Amounts are compared by value, so 1.50 and 1.5 are the same and cause no reset. Titles are
    // compared exactly: the "Title" case differs from the base only by a space after "Away". The
    // same lines in another order count as a change.
    const Case cases[] = {
        {"Identical", base, false},
        {"OtherScale", {{u"Home"_s, "1.5"}, {u"Away"_s, "-2.00"}}, false},
        {"Amount", {{u"Home"_s, "1.51"}, {u"Away"_s, "-2"}}, true},
        {"Title", {{u"Home"_s, "1.5"}, {u"Away "_s, "-2"}}, true},
        {"Order", {{u"Away"_s, "-2"}, {u"Home"_s, "1.5"}}, true},
        {"OneMore", {{u"Home"_s, "1.5"}, {u"Away"_s, "-2"}, {u"Draw"_s, "0"}}, true},
        {"None", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BetDexPositionRowViewModel row(u"m"_s, QString(), test::kOrdersZone);
        // Attached while the model is still empty, so the first fill is checked as well. In Fatal
        // mode a broken model rule aborts the run instead of only logging.
        QAbstractItemModelTester tester(row.exposureModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        row.setExposures(outcomes(base));
        // The spies start after the base lines are in, so the reset of that first fill is not
        // counted.
        QSignalSpy resets(row.exposureModel(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(row.exposureModel(), &QAbstractItemModel::dataChanged);
        row.setExposures(outcomes(c.next));
        EXPECT_EQ(resets.count(), c.rebuilt ? 1 : 0);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(row.exposures().count(), c.next.size());
        if (!c.rebuilt) {
            EXPECT_EQ(row.exposures().at(0).amountText, u"+$1.50"_s); // the held line
        }
    }
}

// create() answers null for a record that is not its own, be it a plain one or another exchange's.
TEST(BetDexRowsTest, OtherRecordsAndRowsAreLeftAlone)
{
    EXPECT_EQ(BetDexPositionRows::create(StockPosition(), test::kOrdersZone, nullptr), nullptr);
    EXPECT_EQ(BetDexPositionRows::create(BetfairPosition(), test::kOrdersZone, nullptr), nullptr);
    EXPECT_EQ(BetDexOpenOrderRows::create(StockOrder(), test::kOrdersZone, nullptr), nullptr);
    PositionRowViewModel row(u"m"_s, QString(), test::kOrdersZone);
    // Here the record fits and the row does not: a plain position row must come out of fill() with
    // its kind unchanged.
    BetDexPositionRows::fill(row, *test::betDexPosition(u"m"_s, {}, {}, {{u"A"_s, "1"}}));
    EXPECT_EQ(row.kind(), OrdersRowKind::Position);
}

class BetDexSectionsTest : public ::testing::Test, protected test::OrdersServices {
protected:
    // The order of steps matters. The orders are polled into the portfolio before the view model
    // is made, and the model tester is attached before onAttachedAsync(), so it watches the first
    // fill too.
    std::unique_ptr<OpenOrdersViewModel> openOrders(QList<StockOrderPtr> orders)
    {
        exchange().openOrders = std::move(orders);
        poll(PortfolioPart::OpenOrders);
        auto vm = std::make_unique<OpenOrdersViewModel>(session, portfolio, opener, catalog, icons,
                                                        Logger(u"T"_s), &toasts, test::kOrdersZone);
        tester = std::make_unique<QAbstractItemModelTester>(
            vm->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        test::await(vm->onAttachedAsync());
        FakeClock::settle();
        return vm;
    }
    /// The top level as "group(lead: rows)" or the plain row's id.
    static QStringList layout(const OpenOrdersViewModel& vm)
    {
        // For market A with the lead A1, the text is "market:A(A1: A2 A1 A3)". The lead is named
        // apart from the rows because it need not be the first of them.
        QStringList out;
        for (TreeNode* node : vm.shown()) {
            if (auto* group = qobject_cast<BetDexOpenOrderGroupViewModel*>(node)) {
                QStringList ids;
                for (const OpenOrderRowViewModel* row : group->rows())
                    ids.append(row->orderId());
                out.append(group->orderId() + u'(' + group->lead()->orderId() + u": "_s +
                           ids.join(u' ') + u')');
            } else {
                // This cast is unchecked: whatever is not a group is taken for an order row.
                // Another kind of top-level node would need its own branch above.
                out.append(static_cast<OpenOrderRowViewModel*>(node)->orderId());
            }
        }
        return out;
    }

    // Kept in the fixture so that it goes on checking the model after openOrders() has returned.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(BetDexSectionsTest, OrdersAreGroupedPerMarketNewestFirst)
{
    struct Case {
        const char* name;
        QList<StockOrderPtr> orders;
        QStringList layout;
    };
    // The lead is the order that arrived first, while the rows are sorted by time. In the first
    // case A1 leads, but A2 is later and stands before it, and A3, given no time, comes last.
    // Equal times keep their arrival order, so the sort has to be stable: X2 stays before X3, and
    // X1 before X4. Orders with an empty market id share one node, and plain orders get none.
    const Case cases[] = {
        {"MarketsAndAPlainRow",
         {betDexOrder(u"A1"_s, u"A"_s, ordersUtc(2, 10)), betDexOrder(u"B1"_s, u"B"_s),
          test::order(u"P"_s, u"C"_s, u"Plain"_s), betDexOrder(u"A2"_s, u"A"_s, ordersUtc(2, 12)),
          betDexOrder(u"A3"_s, u"A"_s)},
         {u"market:A(A1: A2 A1 A3)"_s, u"market:B(B1: B1)"_s, u"P"_s}},
        {"EqualTimesKeepTheirArrival",
         {betDexOrder(u"X1"_s, u"A"_s), betDexOrder(u"X2"_s, u"A"_s, ordersUtc(2, 9)),
          betDexOrder(u"X3"_s, u"A"_s, ordersUtc(2, 9)), betDexOrder(u"X4"_s, u"A"_s),
          betDexOrder(u"X5"_s, u"A"_s, ordersUtc(3, 9))},
         {u"market:A(X1: X5 X2 X3 X1 X4)"_s}},
        {"OneOrder", {betDexOrder(u"S"_s, u"M"_s)}, {u"market:M(S: S)"_s}},
        {"NoMarketIdsShareOneNode",
         {betDexOrder(u"E1"_s, QString()), test::order(u"P"_s, u"C"_s, u"Plain"_s),
          betDexOrder(u"E2"_s, QString())},
         {u"market:(E1: E1 E2)"_s, u"P"_s}},
        {"PlainOnly",
         {test::order(u"P1"_s, u"C"_s, u"One"_s), test::order(u"P2"_s, u"D"_s, u"Two"_s)},
         {u"P1"_s, u"P2"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new view model, which is destroyed at the end of its turn, before the
        // next case polls other orders into the same portfolio.
        std::unique_ptr<OpenOrdersViewModel> vm = openOrders(c.orders);
        EXPECT_EQ(layout(*vm), c.layout);
    }
}

TEST_F(BetDexSectionsTest, TheNodeStandsForItsMarketAndOpensIt)
{
    // The lead is the older of the two orders but arrives first. That lets the checks below tell
    // "first to arrive" from "newest".
    auto lead = betDexOrder(u"A1"_s, u"1.5"_s, ordersUtc(2, 10));
    lead->sportId = u"FOOTBALL"_s;
    std::unique_ptr<OpenOrdersViewModel> vm =
        openOrders({lead, betDexOrder(u"A2"_s, u"1.5"_s, ordersUtc(2, 12))});
    // Both orders must have become one node; the assert also protects the at(0) that follows.
    ASSERT_EQ(vm->shown().size(), 1);
    auto* group = qobject_cast<BetDexOpenOrderGroupViewModel*>(vm->shown().at(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind(), OrdersRowKind::BetDexOpenOrderGroup);
    EXPECT_TRUE(group->isExpanded());
    EXPECT_EQ(group->marketId(), u"1.5"_s);
    EXPECT_EQ(group->at(), lead->placedAt); // the lead's, though not the newest
    EXPECT_EQ(group->title(), QString());
    EXPECT_EQ(group->lead()->sportPicture(), kSport + u"1.svg"_s);
    EXPECT_EQ(group->lead()->kind(), OrdersRowKind::BetDexOpenOrder);
    EXPECT_EQ(vm->items()->rowCount(), 3); // open: the node and its two orders

    // Opening the node opens its market by id, the same "1.5" that both orders carry, and the true
    // is passed on as the ladder.
    vm->open(group, true);
    FakeClock::settle();
    EXPECT_EQ(opener.calls, QStringList{u"openById 1.5 ladder"_s});
}

// A search regroups: new nodes every time, the rows (and so the leads) live on, the tree
// model never reaches a node that has gone.
TEST_F(BetDexSectionsTest, ARegroupKeepsTheRowsAlive)
{
    std::unique_ptr<OpenOrdersViewModel> vm =
        openOrders({betDexOrder(u"A1"_s, u"A"_s, ordersUtc(2, 10)), betDexOrder(u"B1"_s, u"B"_s),
                    betDexOrder(u"A2"_s, u"A"_s, ordersUtc(2, 12))});
    auto* first = qobject_cast<BetDexOpenOrderGroupViewModel*>(vm->shown().at(0));
    ASSERT_NE(first, nullptr);
    // A QPointer turns null when its object is destroyed, so these two can tell later which
    // objects survived the regrouping, with no risk of a dangling pointer.
    QPointer<BetDexOpenOrderRowViewModel> lead = first->lead();
    QPointer<BetDexOpenOrderGroupViewModel> oldNode = first;
    // Folded on purpose: the new node is expected to be open, which shows that the folded state is
    // not carried over.
    first->setIsExpanded(false);

    vm->setSearch(u"market a"_s);
    // Objects given to deleteLater() stay alive until their DeferredDelete event is handled.
    // Sending those events here makes the old node's end certain before it is checked, and would
    // also expose a row deleted by mistake.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldNode.isNull());
    ASSERT_FALSE(lead.isNull());
    EXPECT_EQ(layout(*vm), QStringList{u"market:A(A1: A2 A1)"_s});
    auto* again = qobject_cast<BetDexOpenOrderGroupViewModel*>(vm->shown().at(0));
    // It is the very same row object, not a new one made from the same order.
    EXPECT_EQ(again->lead(), lead.data());
    EXPECT_TRUE(again->isExpanded()); // a folded node opens again
    EXPECT_EQ(vm->items()->rowCount(), 3);

    vm->setSearch(QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(lead.isNull());
    EXPECT_EQ(layout(*vm), (QStringList{u"market:A(A1: A2 A1)"_s, u"market:B(B1: B1)"_s}));
    // Two nodes and their three orders, all unfolded: B1 is back after the search was cleared.
    EXPECT_EQ(vm->items()->rowCount(), 5);
}

TEST_F(BetDexSectionsTest, PositionRowsTakeTheirOutcomesAndSport)
{
    auto match = test::betDexPosition(u"mk"_s, u"Full Time Result"_s, u"Arsenal v Chelsea"_s,
                                      {{u"Arsenal"_s, "12"}, {u"Chelsea"_s, "-5"}});
    match->sportId = u"FOOTBALL"_s;
    // One BetDex position and one plain one, so both kinds of row have to live side by side in the
    // same list.
    exchange().positions = {match, test::position(u"p"_s, u"Plain"_s, "1", "1")};
    PositionsViewModel vm(session, portfolio, opener, catalog, icons, balance, Logger(u"T"_s),
                          &toasts, test::kOrdersZone);
    // Declared after the view model, so it is destroyed first and never outlasts the model it
    // watches.
    QAbstractItemModelTester modelTester(vm.items(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    test::await(vm.onAttachedAsync());
    ASSERT_EQ(vm.allRows().size(), 2);
    auto* row = qobject_cast<BetDexPositionRowViewModel*>(vm.allRows().at(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(qobject_cast<BetDexPositionRowViewModel*>(vm.allRows().at(1)), nullptr);
    EXPECT_EQ(row->kind(), OrdersRowKind::BetDexPosition);
    EXPECT_EQ(lineTexts(row->exposures()),
              (QStringList{u"Arsenal +$12.00 up"_s, u"Chelsea -$5.00"_s}));
    EXPECT_EQ(row->sportIcon(), u"Goal"_s);
    EXPECT_FALSE(row->hasChildren()); // the lines are inside the row, not under it

    QSignalSpy resets(row->exposureModel(), &QAbstractItemModel::modelReset);
    // The second poll brings the same positions. The row object must be kept and its outcome lines
    // not reset, so an unchanged poll does not disturb what is on screen.
    poll(PortfolioPart::Positions);
    EXPECT_EQ(vm.allRows().at(0), row);
    EXPECT_EQ(resets.count(), 0);
}

} // namespace
} // namespace vexlane
