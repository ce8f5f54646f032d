// The Orders tab's views over real section models on a FakeStock session: the host and both
// sections load without a warning, the tabs and the search toggle drive the model, a double
// tap opens a row's market (Alt: the depth grid) but not from its buttons or without a
// market id, and a row that holds rows folds from its expander.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "OrdersFakes.h"
#include "app/QmlPaths.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/views/orders/OrdersViewModel.h"
#include "app/views/orders/PositionsViewModel.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;
using test::order;

// Counts only visible items, which is why a folded child row or the view of a section not shown
// drops out of the result.
QList<QQuickItem*> orderItemsNamed(QObject* root, const QString& name)
{
    return test::visibleItemsNamed(root, name);
}

// Gives the first visible match, or null, so comparing with null is how the tests ask whether
// something is shown. Passing a row as `root` limits the search to that row, which matters for
// names that repeat per row, such as Title.
QQuickItem* insideOrders(QObject* root, const QString& name)
{
    const QList<QQuickItem*> found = orderItemsNamed(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Sends real mouse events to the window at the middle of the item, so whatever lies on top there
// gets them. An item of 40 by 20 at scene position (100, 50) is clicked at (120, 60). The target
// must not be null and must already have its size and place.
void clickItem(QQuickWindow* window, QQuickItem* target, bool twice = false,
               Qt::KeyboardModifiers modifiers = {})
{
    const QPoint centre =
        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    if (twice)
        QTest::mouseDClick(window, Qt::LeftButton, modifiers, centre);
    else
        QTest::mouseClick(window, Qt::LeftButton, modifiers, centre);
}

// Settled, on a stock with the Redeem capability, is the state in which the row test looks for a
// redeem button. The amounts are chosen to show rounding to two places and the place of the minus
// sign.
StockPositionPtr settled(const QString& marketId, const QString& title)
{
    StockPositionPtr p = test::position(marketId, title, "12.5", "-1.25");
    p->isSettled = true;
    return p;
}

class OrdersViewTest : public ::testing::Test, protected test::OrdersServices {
protected:
    // The stock is filled before the host is made, because making the host already creates the
    // positions section. The open orders section is made when it is first shown, and the empty
    // third maker leaves History without a model.
    OrdersViewTest()
    {
        // The capabilities count only in this first call, which connects the stock; later calls of
        // exchange() return the same stock and ignore their argument.
        fakes::FakeStock& stock = exchange({StockCapability::Redeem});
        stock.positions = {settled(u"m1"_s, u"Will it rain?"_s)};
        // The first order has a price other than the default, so price and value can be told apart
        // in the row. The second has no market id and so nothing to open.
        stock.openOrders = {order(u"o1"_s, u"m2"_s, u"Election"_s, StockSide::Back, "2.5"),
                            order(u"o2"_s, QString(), u"No market"_s)};
        OrdersViewModel::SectionMakers makers = {
            [this]() -> std::unique_ptr<QObject> {
                return std::make_unique<PositionsViewModel>(session, portfolio, opener, catalog,
                                                            icons, balance, Logger(u"T"_s), &toasts,
                                                            test::kOrdersZone);
            },
            [this]() -> std::unique_ptr<QObject> {
                return std::make_unique<OpenOrdersViewModel>(session, portfolio, opener, catalog,
                                                             icons, Logger(u"T"_s), &toasts,
                                                             test::kOrdersZone);
            },
            {},
        };
        vm = std::make_unique<OrdersViewModel>(portfolio, std::move(makers));
    }
    // Loads a view with `model` as its viewModel and draws it once, so that items have a place
    // before they are clicked. A failed load is recorded with EXPECT, as ASSERT cannot be used in
    // a function that returns a value; callers must therefore stop on null themselves.
    QObject* load(const QString& file, QObject* model, QSize size = QSize(380, 300))
    {
        QObject* root = qml.load(qmlUrl(file), {{u"viewModel"_s, QVariant::fromValue(model)}});
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        if (root)
            qml.grab(size);
        return root;
    }

    // Members are destroyed in reverse order and the base class last, so the sections in here go
    // after the views but before the services they work on.
    std::unique_ptr<OrdersViewModel> vm;
    test::QmlHarness qml; // the views go before their models
};

TEST_F(OrdersViewTest, TheHostShowsTheCountsAndSwitchesSections)
{
    // Both parts are read by hand because the open orders section has not been made yet, while its
    // tab must already show a count.
    poll(PortfolioPart::Positions);
    poll(PortfolioPart::OpenOrders);
    QObject* root = load(u"views/orders/OrdersView"_s, vm.get());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return vm->positionsCount() == u"1"_s; }));
    qml.grab(QSize(380, 300));
    EXPECT_EQ(insideOrders(root, u"PositionsTabCount"_s)->property("text").toString(), u"1"_s);
    EXPECT_EQ(insideOrders(root, u"OpenTabCount"_s)->property("text").toString(), u"2"_s);
    EXPECT_EQ(insideOrders(root, u"HistoryTabCount"_s), nullptr); // no trades: no count
    ASSERT_NE(insideOrders(root, u"PositionsView"_s), nullptr) << qml.warningText().toStdString();
    // Only the view of the current section may be visible.
    EXPECT_EQ(insideOrders(root, u"OpenOrdersView"_s), nullptr);

    clickItem(qml.window(), insideOrders(root, u"OpenTab"_s));
    qml.grab(QSize(380, 300));
    EXPECT_EQ(vm->section(), OrdersViewModel::Open);
    EXPECT_EQ(insideOrders(root, u"PositionsView"_s), nullptr);
    ASSERT_NE(insideOrders(root, u"OpenOrdersView"_s), nullptr);
    EXPECT_TRUE(insideOrders(root, u"OpenTab"_s)->property("checked").toBool());
    EXPECT_FALSE(insideOrders(root, u"PositionsTab"_s)->property("checked").toBool());

    // The toggle is told only to the section shown, so the positions keep their search box hidden.
    clickItem(qml.window(), insideOrders(root, u"SearchToggle"_s));
    qml.grab(QSize(380, 300));
    EXPECT_TRUE(vm->openOrders()->showSearch());
    EXPECT_FALSE(vm->positions()->showSearch());
    EXPECT_NE(insideOrders(root, u"SearchField"_s), nullptr);

    clickItem(qml.window(), insideOrders(root, u"HistoryTab"_s)); // no model yet: an empty place
    // Reload has to cope with a section that has no model; a QML warning from it would fail the
    // check at the end.
    clickItem(qml.window(), insideOrders(root, u"ReloadButton"_s));
    qml.grab(QSize(380, 300));
    EXPECT_EQ(insideOrders(root, u"OpenOrdersView"_s), nullptr);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

// Shows the positions view alone, without the host around it, on the model the host made at its
// start.
TEST_F(OrdersViewTest, PositionRowsOpenTheirMarketAndRedeem)
{
    PositionsViewModel* positions = vm->positions();
    QObject* root = load(u"views/orders/PositionsView"_s, positions);
    ASSERT_NE(root, nullptr);
    // The test starts no read itself, so it waits for the row to arrive.
    ASSERT_TRUE(test::spinUntil([&] { return positions->allRows().size() == 1; }));
    qml.grab(QSize(380, 300));
    QQuickItem* row = insideOrders(root, u"PositionRow"_s);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(insideOrders(row, u"Value"_s)->property("text").toString(), u"$12.50"_s);
    EXPECT_EQ(insideOrders(row, u"Pnl"_s)->property("text").toString(), u"-$1.25"_s);
    // With a single position the totals equal the row's own figures.
    EXPECT_EQ(insideOrders(root, u"TotalValue"_s)->property("text").toString(), u"$12.50"_s);
    EXPECT_EQ(insideOrders(root, u"TotalPnl"_s)->property("text").toString(), u"-$1.25"_s);
    EXPECT_EQ(insideOrders(root, u"SearchBar"_s), nullptr);

    // The plain double click asks for the ladder and the one with Alt for the grid; the expected
    // list also fixes their order.
    clickItem(qml.window(), insideOrders(row, u"Title"_s), true);
    clickItem(qml.window(), insideOrders(row, u"Title"_s), true, Qt::AltModifier);
    FakeClock::settle();
    EXPECT_EQ(opener.calls, (QStringList{u"openById m1 ladder"_s, u"openById m1 grid"_s}));

    // The redeem button redeems and never opens the row.
    opener.calls.clear();
    // Set before the click, so that the redeem ends in one known toast the test can wait for.
    exchange().redeemAnswer = StockRedeem::of(StockRedeemStatus::NothingToRedeem);
    // A double click on purpose: on the row itself it would open the market, so the button has to
    // keep both clicks to itself.
    clickItem(qml.window(), insideOrders(row, u"RedeemButton"_s), true);
    ASSERT_TRUE(test::spinUntil([&] { return !toasts.toasts.isEmpty(); }));
    EXPECT_TRUE(opener.calls.isEmpty());
    EXPECT_EQ(toasts.toasts.first(), u"Redeem | Nothing left to redeem on this market."_s);

    // The position goes while its row is on screen: the row leaves without a trace.
    exchange().positions.clear();
    poll(PortfolioPart::Positions);
    // Objects handed to deleteLater are deleted here, so that a binding still reading the removed
    // row would warn before the last check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qml.grab(QSize(380, 300));
    EXPECT_EQ(insideOrders(root, u"PositionRow"_s), nullptr);
    EXPECT_NE(insideOrders(root, u"EmptyText"_s), nullptr);
    EXPECT_EQ(insideOrders(root, u"TotalValue"_s), nullptr);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(OrdersViewTest, OpenOrderRowsOpenCancelAndFold)
{
    // The open orders model exists only once its section has been shown, so this has to come
    // before openOrders().
    vm->setSection(OrdersViewModel::Open);
    OpenOrdersViewModel* open = vm->openOrders();
    QObject* root = load(u"views/orders/OpenOrdersView"_s, open);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return open->allRows().size() == 2; }));
    qml.grab(QSize(380, 300));
    const QList<QQuickItem*> rows = orderItemsNamed(root, u"OpenOrderRow"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(insideOrders(rows[0], u"Price"_s)->property("text").toString(), u"2.5"_s);
    // The value of this back order is its size, 10, and not price times size, which would be 25.
    EXPECT_EQ(insideOrders(rows[0], u"Value"_s)->property("text").toString(), u"$10"_s);
    EXPECT_EQ(insideOrders(rows[0], u"Side"_s)->property("text").toString(), u"BACK"_s);

    // Both rows are clicked before the calls are compared, so the single entry for m2 also shows
    // that the second row opened nothing.
    clickItem(qml.window(), insideOrders(rows[0], u"Title"_s), true, Qt::AltModifier);
    clickItem(qml.window(), insideOrders(rows[1], u"Title"_s), true); // no market id: nothing
    FakeClock::settle();
    EXPECT_EQ(opener.calls, QStringList{u"openById m2 grid"_s});

    // A row that holds rows shows an expander that opens and closes it.
    auto* group = qobject_cast<OpenOrderRowViewModel*>(open->shown().at(0));
    // The stock's two orders arrive as two top-level rows, so the child is added by hand to get a
    // row that can fold.
    group->appendChild(
        new OpenOrderRowViewModel(*order(u"c1"_s, u"m2"_s, u"Child"_s), test::kOrdersZone));
    qml.grab(QSize(380, 300));
    QQuickItem* expander = insideOrders(root, u"Expander"_s);
    ASSERT_NE(expander, nullptr);
    clickItem(qml.window(), expander);
    qml.grab(QSize(380, 300));
    EXPECT_TRUE(group->isExpanded());
    // Three rows now: o1, its child c1 and then o2.
    EXPECT_EQ(orderItemsNamed(root, u"OpenOrderRow"_s).size(), 3);
    // Folded from the model this time, to show that the expander follows the model as well as
    // driving it.
    group->setIsExpanded(false);
    qml.grab(QSize(380, 300));
    EXPECT_FALSE(insideOrders(root, u"Expander"_s)->property("expanded").toBool());
    EXPECT_EQ(orderItemsNamed(root, u"OpenOrderRow"_s).size(), 2);

    // The cancel button cancels the row's order and never opens it.
    opener.calls.clear();
    // Index 1 is o2 only because the group is folded; while it was open, c1 stood there. The order
    // has no market id, and cancelling must work without one.
    clickItem(qml.window(),
              insideOrders(orderItemsNamed(root, u"OpenOrderRow"_s).at(1), u"CancelButton"_s));
    // The cancel reaches the stock asynchronously, so the test waits for the recorded id.
    ASSERT_TRUE(test::spinUntil([&] { return !exchange().cancelledOrderIds.isEmpty(); }));
    EXPECT_EQ(exchange().cancelledOrderIds.first(), u"o2"_s);
    EXPECT_TRUE(opener.calls.isEmpty());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
