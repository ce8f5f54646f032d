// The exchange rows in the Orders tab's views: every Betfair and BetDex row is drawn by its
// own file and every other row by the plain one, the figures and lines reach the screen,
// the sport tile shows a picture or an icon, runner lines unfold and are replaced on screen
// without a warning, a BetDex order's cancel button cancels that order, and the history's
// exchange groups show their settled value or their outcome lines.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "ExchangeRecords.h"
#include "OrdersFakes.h"
#include "app/QmlPaths.h"
#include "app/views/orders/HistoryViewModel.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/views/orders/PositionsViewModel.h"
#include "app/views/orders/betfair/BetfairPositionRowViewModel.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::exposure;

// An empty list is an ordinary answer here: tests use it to prove that a part is not on screen,
// and value(0) on it gives a null pointer, which they check before using the item.
QList<QQuickItem*> rowNamed(QObject* root, const QString& name)
{
    return test::visibleItemsNamed(root, name);
}

QString textOf(QObject* root, const QString& name)
{
    const QList<QQuickItem*> found = rowNamed(root, name);
    return found.isEmpty() ? u"<none>"_s : found.first()->property("text").toString();
}

// Keeps one entry for each visible item, empty texts included, so a comparison with a whole list
// checks count and order as well as words.
QStringList rowTextsOf(QObject* root, const QString& name)
{
    QStringList out;
    for (QQuickItem* item : rowNamed(root, name))
        out.append(item->property("text").toString());
    return out;
}

// The harness belongs to the fixture, while the view model is a local of the test body. Each test
// therefore checks for QML warnings as its last step, while the model behind the bindings still
// lives.
class ExchangeRowsViewTest : public ::testing::Test, protected test::OrdersServices {
protected:
    // Binds `model` as the file's viewModel and draws it once. A gtest ASSERT cannot be used in a
    // function that returns a value, so a failed load is reported here and comes back as null; the
    // caller has to stop on it.
    QObject* load(const QString& file, QObject* model)
    {
        QObject* root = qml.load(qmlUrl(file), {{u"viewModel"_s, QVariant::fromValue(model)}});
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        if (root)
            grab();
        return root;
    }
    // Draws at one fixed size, so that the delegates for the model's present state exist and have
    // their places. Call it after a change and before looking up items or mapping a click point.
    void grab() { qml.grab(QSize(420, 420)); }

    test::QmlHarness qml;
};

TEST_F(ExchangeRowsViewTest, PositionsDrawEachExchangeRowWithItsOwnFile)
{
    // The figures after a runner's name are its amount, then back size and price, then lay size
    // and price. The Draw has a null amount, which leaves best at 12 and worst at -5.
    auto match = test::betfairPosition(
        u"1.10"_s, u"Match Odds"_s, u"Arsenal v Chelsea"_s,
        {exposure(u"Arsenal"_s, "12", "10", "2.2"), exposure(u"Chelsea"_s, "-5", "0", "0", "5", "3"),
         exposure(u"The Draw"_s, nullptr)});
    match->sportId = u"1"_s;
    // 2 and 2.004 both read 2.00 at two decimals, so the row counts as flat and shows a single
    // figure although the amounts differ.
    auto flat = test::betfairPosition(u"1.11"_s, u"Set 1 Winner"_s, u"Nadal v Federer"_s,
                                      {exposure(u"Nadal"_s, "2"), exposure(u"Federer"_s, "2.004")});
    flat->sportName = u"Cycling"_s; // no picture: the line icon
    auto betDex = test::betDexPosition(u"bd"_s, u"Full Time Result"_s, u"Inter v Milan"_s,
                                       {{u"Inter"_s, "8.5"}, {u"Milan"_s, "-4"}});
    exchange().positions = {match, flat, betDex, test::position(u"p"_s, u"Plain"_s, "3", "1")};
    PositionsViewModel vm(session, portfolio, opener, catalog, icons, balance, Logger(u"T"_s),
                          &toasts, test::kOrdersZone);
    QObject* root = load(u"views/orders/PositionsView"_s, &vm);
    ASSERT_NE(root, nullptr);
    // The rows arrive after the view has loaded, so the picture taken inside load() may lack them;
    // wait for all four and draw again.
    ASSERT_TRUE(test::spinUntil([&] { return vm.allRows().size() == 4; }));
    grab();

    const QList<QQuickItem*> betfair = rowNamed(root, u"BetfairPositionRow"_s);
    ASSERT_EQ(betfair.size(), 2);
    EXPECT_EQ(rowNamed(root, u"BetDexPositionRow"_s).size(), 1);
    EXPECT_EQ(rowNamed(root, u"PositionRow"_s).size(), 1);
    EXPECT_EQ(textOf(betfair[0], u"Event"_s), u"Arsenal v Chelsea"_s);
    EXPECT_EQ(textOf(betfair[0], u"Market"_s), u"Match Odds"_s);
    EXPECT_EQ(textOf(betfair[0], u"Best"_s), u"+12.00"_s);
    EXPECT_EQ(textOf(betfair[0], u"Worst"_s), u"-5.00"_s);
    EXPECT_EQ(rowNamed(betfair[0], u"SportPicture"_s).size(), 1);
    EXPECT_EQ(textOf(betfair[1], u"Best"_s), u"+2.00"_s);
    EXPECT_EQ(rowNamed(betfair[1], u"Worst"_s).size(), 0); // flat: one figure
    EXPECT_EQ(rowNamed(betfair[1], u"SportPicture"_s).size(), 0);
    ASSERT_EQ(rowNamed(betfair[1], u"SportIcon"_s).size(), 1);
    EXPECT_EQ(rowNamed(betfair[1], u"SportIcon"_s).first()->property("kind").toString(), u"Bike"_s);
    // Only the BetDex row shows outcome lines without being unfolded, so searching from the root
    // finds just its two. Its amounts carry a dollar sign, which the Betfair figures above do not.
    EXPECT_EQ(rowTextsOf(root, u"OutcomeTitle"_s), (QStringList{u"Inter"_s, u"Milan"_s}));
    EXPECT_EQ(rowTextsOf(root, u"OutcomeAmount"_s), (QStringList{u"+$8.50"_s, u"-$4.00"_s}));

    // The runner lines unfold from the expander and show their bets and amounts.
    EXPECT_TRUE(rowNamed(root, u"BetfairExposureRow"_s).isEmpty());
    // The first visible expander is taken to be that of the first row, Arsenal v Chelsea; the
    // runner names checked after the click confirm it.
    QQuickItem* expander = rowNamed(root, u"Expander"_s).value(0);
    ASSERT_NE(expander, nullptr);
    // The click needs window coordinates, so the middle of the expander is mapped from the item to
    // the scene.
    QTest::mouseClick(qml.window(), Qt::LeftButton, {},
                      expander->mapToScene(QPointF(expander->width() / 2,
                                                   expander->height() / 2)).toPoint());
    grab();
    EXPECT_EQ(rowTextsOf(root, u"Runner"_s),
              (QStringList{u"Arsenal"_s, u"Chelsea"_s, u"The Draw"_s}));
    // A runner with a back bet, one with a lay bet and one with neither: the last shows a dash in
    // place of a stake and price.
    EXPECT_EQ(rowTextsOf(root, u"Bets"_s),
              (QStringList{u"BACK $10 @ 2.20"_s, u"LAY $5 @ 3.00"_s, u"\u2014"_s}));
    // A null amount is drawn as empty text, not as +0.00, so an unknown result cannot be mistaken
    // for a flat one.
    EXPECT_EQ(rowTextsOf(root, u"Amount"_s), (QStringList{u"+12.00"_s, u"-5.00"_s, QString()}));

    // New figures replace the lines on screen; the old ones go without a warning.
    auto moved = std::make_shared<BetfairPosition>(*match);
    // Index 1 is Chelsea. The change goes into a copy, so the record handed out by the first
    // reading still says -5 and the poll has a real difference to find.
    moved->exposures[1].amount = test::dec("-6");
    // The plain position is left out too, so the same poll both changes a row and removes one.
    exchange().positions = {moved, flat, betDex};
    poll(PortfolioPart::Positions);
    grab();
    // Objects given to deleteLater() go only when their DeferredDelete events are handled. Forcing
    // that between two draws would bring out a binding that still reaches for a replaced line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grab();
    EXPECT_EQ(rowTextsOf(root, u"Amount"_s), (QStringList{u"+12.00"_s, u"-6.00"_s, QString()}));
    EXPECT_EQ(textOf(rowNamed(root, u"BetfairPositionRow"_s).value(0), u"Worst"_s), u"-6.00"_s);

    // A double tap on a runner line opens nothing.
    QQuickItem* line = rowNamed(root, u"BetfairExposureRow"_s).value(0);
    ASSERT_NE(line, nullptr);
    QTest::mouseDClick(qml.window(), Qt::LeftButton, {},
                       line->mapToScene(QPointF(20, line->height() / 2)).toPoint());
    // Lets any opening the double tap might have started run its course; without this the empty
    // call list would prove little.
    FakeClock::settle();
    EXPECT_TRUE(opener.calls.isEmpty());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(ExchangeRowsViewTest, APositionThatClosesTakesOnlyItsRowAndTheTreeKeepsItsPlace)
{
    // An open Betfair market among enough plain positions to scroll.
    QList<StockPositionPtr> positions;
    // Makes p0 to p19. The market goes in at index 8, so p0 to p7 keep their places and the others
    // move down one: p8 stands at 9 and p9 at 10.
    for (int i = 0; i < 20; ++i)
        positions.append(test::position(u"p"_s + QString::number(i),
                                        u"Plain "_s + QString::number(i), "1", "0"));
    positions.insert(8, test::betfairPosition(u"1.10"_s, u"Match Odds"_s, u"Arsenal v Chelsea"_s,
                                              {exposure(u"Arsenal"_s, "12", "10", "2.2"),
                                               exposure(u"Chelsea"_s, "-5", "0", "0", "5", "3")}));
    exchange().positions = positions;
    PositionsViewModel vm(session, portfolio, opener, catalog, icons, balance, Logger(u"T"_s),
                          &toasts, test::kOrdersZone);
    // Checks the model's signals against its contents at every change and aborts on the first
    // mismatch, so a wrong row range fails at its source.
    QAbstractItemModelTester tester(vm.items(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QObject* root = load(u"views/orders/PositionsView"_s, &vm);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return vm.allRows().size() == 21; }));
    // The pointer is kept to compare identity after the poll: an equal but newly made row would
    // have lost its expansion.
    PositionRowViewModel* market = vm.allRows().at(8);
    market->setIsExpanded(true);
    grab();
    QQuickItem* tree = rowNamed(root, u"OrdersTree"_s).value(0);
    ASSERT_NE(tree, nullptr);
    tree->setProperty("contentY", 200);
    grab();
    // Read back after drawing, since the view may settle on another offset than the 200 asked for.
    // The later comparison is with this value.
    const double scrolled = tree->property("contentY").toDouble();
    ASSERT_GT(scrolled, 0);
    // Both runner lines must be in view at this offset, or finding them again after the removal
    // would show nothing.
    ASSERT_EQ(rowTextsOf(root, u"Runner"_s), (QStringList{u"Arsenal"_s, u"Chelsea"_s}));

    // The position under the open market closes, on screen.
    const QPointer<PositionRowViewModel> closing = vm.allRows().at(10);
    // Guards the index arithmetic above: row 10 has to be p9, the plain position just below the
    // row after the market.
    ASSERT_EQ(closing->marketId(), u"p9"_s);
    // A model reset would also end with the right rows, but would cost the tree its scroll offset
    // and open nodes; hence both signals are counted.
    QSignalSpy resets(vm.items(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(vm.items(), &QAbstractItemModel::rowsRemoved);
    positions.removeAt(10);
    exchange().positions = positions;
    poll(PortfolioPart::Positions);
    // Deletions come round before the view has laid out again (a window not drawn): the
    // row outlives the delegate that still shows it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closing.isNull());
    grab();
    // One deletion can queue another, so the queue is run several times before the row is expected
    // to be gone.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());

    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(removed.count(), 1);
    // Arguments 1 and 2 of rowsRemoved are the first and last row removed; equal values mean that
    // a single row went.
    EXPECT_EQ(removed.at(0).at(1).toInt(), removed.at(0).at(2).toInt()); // one row
    EXPECT_EQ(vm.allRows().size(), 20);
    EXPECT_EQ(vm.allRows().at(8), market); // the same object, still open
    EXPECT_TRUE(market->isExpanded());
    grab();
    EXPECT_EQ(tree->property("contentY").toDouble(), scrolled);
    EXPECT_EQ(rowTextsOf(root, u"Runner"_s), (QStringList{u"Arsenal"_s, u"Chelsea"_s}));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(ExchangeRowsViewTest, OpenOrdersDrawTheMarketNodesAndTheirOrders)
{
    auto lead = test::betDexOrder(u"A1"_s, u"A"_s, test::ordersUtc(2, 10), StockSide::Lay, "3.5",
                                  "25");
    lead->eventTitle = u"Inter v Milan"_s;
    lead->runnerTitle = u"Inter"_s;
    lead->sportId = u"FOOTBALL"_s;
    auto second = test::betDexOrder(u"A2"_s, u"A"_s, test::ordersUtc(2, 12));
    second->runnerTitle = u"Milan"_s;
    second->eventTitle = u"Inter v Milan"_s;
    // The plain order stands between the two BetDex orders, so their single node shows that
    // grouping goes by market and not by neighbouring places in the list.
    exchange().openOrders = {lead, test::order(u"P"_s, u"C"_s, u"Plain"_s), second};
    OpenOrdersViewModel vm(session, portfolio, opener, catalog, icons, Logger(u"T"_s), &toasts,
                           test::kOrdersZone);
    QObject* root = load(u"views/orders/OpenOrdersView"_s, &vm);
    ASSERT_NE(root, nullptr);
    // allRows() counts the three orders; the market node above the two BetDex orders is not among
    // them.
    ASSERT_TRUE(test::spinUntil([&] { return vm.allRows().size() == 3; }));
    grab();

    const QList<QQuickItem*> groups = rowNamed(root, u"BetDexOpenOrderGroup"_s);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(textOf(groups[0], u"Event"_s), u"Inter v Milan"_s);
    EXPECT_EQ(textOf(groups[0], u"Market"_s), u"Market A"_s);
    EXPECT_EQ(textOf(groups[0], u"Date"_s), u"2 Mar"_s);
    // The test's zone is five hours behind UTC, so A1's 10:00 reads 05:00. The node shows that
    // time and not the 07:00 of the newer A2.
    EXPECT_EQ(textOf(groups[0], u"Time"_s), u"05:00"_s);
    EXPECT_EQ(rowNamed(groups[0], u"SportPicture"_s).size(), 1);
    EXPECT_EQ(rowNamed(root, u"OpenOrderRow"_s).size(), 1);
    const QList<QQuickItem*> rows = rowNamed(root, u"BetDexOpenOrderRow"_s);
    ASSERT_EQ(rows.size(), 2);
    // Newest first: A2 (back) above A1 (lay).
    EXPECT_EQ(textOf(rows[0], u"Outcome"_s), u"Milan"_s);
    EXPECT_EQ(textOf(rows[0], u"Side"_s), u"BACK"_s);
    EXPECT_EQ(rowNamed(rows[0], u"BackMarker"_s).size(), 1);
    EXPECT_EQ(rowNamed(rows[0], u"LayMarker"_s).size(), 0);
    EXPECT_EQ(textOf(rows[1], u"Side"_s), u"LAY"_s);
    EXPECT_EQ(rowNamed(rows[1], u"LayMarker"_s).size(), 1);
    EXPECT_EQ(textOf(rows[1], u"Price"_s), u"3.5"_s);
    EXPECT_EQ(textOf(rows[1], u"Value"_s), u"$25"_s);
    // The section's band has nothing to show: it takes no room.
    EXPECT_TRUE(rowNamed(root, u"SectionBand"_s).isEmpty());
    // The plain order's price, stake and cancel button stand in the BetDex orders' columns.
    QQuickItem* plain = rowNamed(root, u"OpenOrderRow"_s).value(0);
    ASSERT_NE(plain, nullptr);
    for (const QString& part : {u"Price"_s, u"Value"_s, u"CancelButton"_s}) {
        SCOPED_TRACE(part.toStdString());
        const QQuickItem* mine = rowNamed(plain, part).value(0);
        const QQuickItem* theirs = rowNamed(rows[0], part).value(0);
        ASSERT_TRUE(mine && theirs);
        // Compares right edges in scene coordinates, as the two rows have different parents. With
        // equal widths as well, the left edges also agree.
        EXPECT_EQ(mine->mapToScene(QPointF(mine->width(), 0)).x(),
                  theirs->mapToScene(QPointF(theirs->width(), 0)).x());
        EXPECT_EQ(mine->width(), theirs->width());
    }

    // rows[1] is the lay order A1, the lower of the two, so a button that always cancelled the
    // first row would be caught.
    QQuickItem* cancel = rowNamed(rows[1], u"CancelButton"_s).value(0);
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(qml.window(), Qt::LeftButton, {},
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2))
                          .toPoint());
    // The cancellation reaches the exchange some time after the click, so wait for it. The empty
    // opener list then shows that the click did not also open the market.
    ASSERT_TRUE(test::spinUntil([&] { return !exchange().cancelledOrderIds.isEmpty(); }));
    EXPECT_EQ(exchange().cancelledOrderIds.first(), u"A1"_s);
    EXPECT_TRUE(opener.calls.isEmpty());

    // The cancelled order has left; a search regroups under new nodes while the old ones
    // are on screen.
    grab();
    EXPECT_EQ(rowNamed(root, u"BetDexOpenOrderRow"_s).size(), 1);
    // Matches the title "Market A" whatever the case, and not "Plain", so the plain row must
    // disappear while the BetDex node is made anew.
    vm.setSearch(u"market a"_s);
    grab();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grab();
    EXPECT_EQ(rowNamed(root, u"BetDexOpenOrderGroup"_s).size(), 1);
    EXPECT_EQ(textOf(rowNamed(root, u"BetDexOpenOrderGroup"_s).value(0), u"Event"_s),
              u"Inter v Milan"_s);
    EXPECT_EQ(rowNamed(root, u"BetDexOpenOrderRow"_s).size(), 1);
    EXPECT_EQ(rowNamed(root, u"OpenOrderRow"_s).size(), 0);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

/// A fill of `marketId` at 09:00 on 5 March in the test's zone.
template <typename Trade>
std::shared_ptr<Trade> historyFill(const QString& id, const QString& marketId,
                                   const QString& runner, StockSide side = StockSide::Back)
{
    // Price 3 and size 10 suit both trade types: a back wins 20 or loses 10. No settlement is set,
    // so a market counts as open until the test adds a result.
    auto t = std::make_shared<Trade>();
    t->id = id;
    t->marketId = marketId;
    t->marketTitle = u"Market "_s + marketId;
    t->eventTitle = u"Event "_s + marketId;
    t->runnerId = runner;
    t->runnerTitle = runner;
    t->side = side;
    t->price = test::dec("3");
    t->size = test::dec("10");
    t->time = test::ordersUtc(5, 14);
    return t;
}

TEST_F(ExchangeRowsViewTest, HistoryGroupsShowTheirSettlementOrTheirOutcomes)
{
    // Profit 5 less commission 0.15 gives the +$4.85 expected below.
    auto settledBet = historyFill<BetfairTrade>(u"b1"_s, u"bf"_s, u"Home"_s, StockSide::Lay);
    settledBet->profit = test::dec("5");
    settledBet->commission = test::dec("0.15");
    settledBet->sportId = u"1"_s;
    auto openBet = historyFill<BetfairTrade>(u"b2"_s, u"bf-open"_s, u"Home"_s);
    auto first = historyFill<betdex::BetDexTrade>(u"d1"_s, u"bd"_s, u"R1"_s);
    auto second = historyFill<betdex::BetDexTrade>(u"d2"_s, u"bd"_s, u"R2"_s);
    second->price = test::dec("2");
    auto settledTrade = historyFill<betdex::BetDexTrade>(u"d3"_s, u"bd-done"_s, u"R1"_s);
    settledTrade->profitLoss = test::dec("-2.5");
    // Six fills make five groups, because d1 and d2 share the market "bd".
    exchange().trades = {settledBet, openBet, first, second, settledTrade,
                         test::trade(u"p1"_s, u"pm"_s, u"Plain"_s, test::ordersUtc(5, 14),
                                     u"r"_s, StockSide::Back, "2", "4")};
    // 10:00 on 5 March in the test's zone. It is set before the view model is made, which takes
    // its day from the clock, so the fills at 09:00 fall on the day shown.
    clock.setUtcNow(test::ordersUtc(5, 15));
    HistoryViewModel vm(portfolio, opener, catalog, icons, Logger(u"T"_s), &toasts, clock,
                        test::kOrdersZone);
    QObject* root = load(u"views/orders/HistoryView"_s, &vm);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return vm.groups().size() == 5; }));
    FakeClock::settle();
    grab();

    const QList<QQuickItem*> betfair = rowNamed(root, u"BetfairHistoryGroup"_s);
    const QList<QQuickItem*> betDex = rowNamed(root, u"BetDexHistoryGroup"_s);
    ASSERT_EQ(betfair.size(), 2);
    ASSERT_EQ(betDex.size(), 2);
    EXPECT_EQ(rowNamed(root, u"HistoryGroupLine"_s).size(), 1);
    QStringList betfairValues;
    // The values are gathered first and then searched, so the check does not depend on the order
    // of the groups.
    for (QQuickItem* group : betfair)
        betfairValues.append(textOf(group, u"Value"_s));
    EXPECT_TRUE(betfairValues.contains(u"+$4.85"_s)) << betfairValues.join(u' ').toStdString();
    EXPECT_TRUE(betfairValues.contains(u"<none>"_s)); // open: no value
    QStringList outcomes;
    QStringList betDexValues;
    for (QQuickItem* group : betDex) {
        // Titles come before amounts within a group. The settled group adds no lines, so the
        // expected list is the open group's four texts alone.
        outcomes += rowTextsOf(group, u"OutcomeTitle"_s) + rowTextsOf(group, u"OutcomeAmount"_s);
        betDexValues.append(textOf(group, u"Value"_s));
    }
    // R1 back 10 @ 3 and R2 back 10 @ 2: +$10.00 and +$0.00 if each wins.
    EXPECT_EQ(outcomes, (QStringList{u"R1"_s, u"R2"_s, u"+$10.00"_s, u"+$0.00"_s}));
    EXPECT_TRUE(betDexValues.contains(u"-$2.50"_s)) << betDexValues.join(u' ').toStdString();
    // The open group shows its outcome lines and no figure of its own (nor does the
    // section's total count one for it); its expander stands beside its titles, above the
    // outcome lines.
    EXPECT_TRUE(betDexValues.contains(u"<none>"_s)) << betDexValues.join(u' ').toStdString();
    for (QQuickItem* group : betDex) {
        const QList<QQuickItem*> lines = rowNamed(group, u"OutcomeLines"_s);
        if (lines.isEmpty())
            continue;
        // The expander is not inside the group's own item but beside it under some ancestor.
        // Climbing one parent at a time stops at the nearest ancestor that holds one, before the
        // search widens to other rows.
        QQuickItem* slot = group->parentItem();
        QQuickItem* expander = nullptr;
        while (slot && !expander) {
            expander = rowNamed(slot, u"Expander"_s).value(0);
            slot = slot->parentItem();
        }
        ASSERT_NE(expander, nullptr);
        // The expander's middle has to lie below the top of the group and above its first outcome
        // line, that is, level with the titles.
        const double middle = expander->mapToScene(QPointF(0, expander->height() / 2)).y();
        EXPECT_LT(middle, lines[0]->mapToScene(QPointF(0, 0)).y());
        EXPECT_GT(middle, group->mapToScene(QPointF(0, 0)).y());
        // The outcome lines are visible although the node is folded; unfolding is for the fills.
        EXPECT_FALSE(expander->property("expanded").toBool());
    }

    // A Betfair fill names its side in the exchange's words.
    for (TreeNode* node : vm.groups())
        node->setIsExpanded(true);
    grab();
    const QStringList sides = rowTextsOf(root, u"Side"_s);
    EXPECT_TRUE(sides.contains(u"LAY"_s)) << sides.join(u' ').toStdString();
    EXPECT_TRUE(sides.contains(u"BACK"_s));
    EXPECT_TRUE(sides.contains(u"BUY"_s)); // the plain fill keeps the tree's words
    // The Betfair lay is the fill that would read SELL in the tree's own words, so a SELL here
    // would mean that its row had fallen back to them.
    EXPECT_FALSE(sides.contains(u"SELL"_s));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
