// The History section's view over a real model on a FakeStock session: it loads without a
// warning, the day button and its calendar follow the day both ways, "All days" and a
// picked date close the pop-up, the busy bar stands in for the empty text, a fill's line
// opens its market on a double tap, and the depth button shows the fill count.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "OrdersFakes.h"
#include "app/QmlPaths.h"
#include "app/views/orders/HistoryViewModel.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using fakes::FakeCall;
using test::dec;
using test::ordersUtc;

const QSize kSize(380, 320);

StockTradePtr viewFill(const QString& id, const QString& marketId, const QString& title,
                       const QDateTime& time, StockSide side = StockSide::Back)
{
    StockTradePtr t = test::trade(id, marketId, title, time, u"r1"_s, side, "2.5", "10");
    t->runnerTitle = u"Runner "_s + id;
    return t;
}

class HistoryViewTest : public ::testing::Test, protected test::OrdersServices {
protected:
    HistoryViewTest()
    {
        clock.setUtcNow(ordersUtc(5, 15)); // 10:00 on 5 March in the test's zone
        vm = std::make_unique<HistoryViewModel>(portfolio, opener, catalog, icons, Logger(u"T"_s),
                                                &toasts, clock, test::kOrdersZone);
        tester = std::make_unique<QAbstractItemModelTester>(
            vm->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    QObject* load()
    {
        QObject* root = qml.load(qmlUrl(u"views/orders/HistoryView"_s),
                                 {{u"viewModel"_s, QVariant::fromValue<QObject*>(vm.get())}});
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        if (root)
            qml.grab(kSize);
        return root;
    }
    /// The first visible item of that name in the window, pop-ups included.
    QQuickItem* find(const QString& name) const
    {
        const QList<QQuickItem*> found = test::visibleItemsNamed(qml.window()->contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString textOf(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : u"<missing>"_s;
    }
    /// The band shows the day whole and the total inside the view, at the view's own width
    /// (about a third of a wide Orders tab).
    void expectBandWhole(QObject* root) const
    {
        QQuickItem* day = find(u"DayText"_s);
        QQuickItem* total = find(u"TotalPnl"_s);
        ASSERT_TRUE(day && total);
        EXPECT_FALSE(day->property("truncated").toBool()) << textOf(u"DayText"_s).toStdString();
        const QRectF shown = total->mapRectToScene(QRectF(0, 0, total->width(), total->height()));
        EXPECT_LE(shown.right(), root->property("width").toReal() + 0.5);
        EXPECT_GT(shown.left(), day->mapToScene(QPointF(day->width(), 0)).x());
    }
    void click(const QString& name, bool twice = false, Qt::KeyboardModifiers modifiers = {})
    {
        QQuickItem* target = find(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        const QPoint centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        if (twice)
            QTest::mouseDClick(qml.window(), Qt::LeftButton, modifiers, centre);
        else
            QTest::mouseClick(qml.window(), Qt::LeftButton, modifiers, centre);
        qml.grab(kSize);
    }

    std::unique_ptr<HistoryViewModel> vm;
    std::unique_ptr<QAbstractItemModelTester> tester;
    test::QmlHarness qml; // the view goes before its model
};

TEST_F(HistoryViewTest, TheDayButtonAndItsCalendarFollowTheDay)
{
    exchange().trades = {viewFill(u"t1"_s, u"m1"_s, u"Today's market"_s, ordersUtc(5, 14)),
                         viewFill(u"t2"_s, u"m2"_s, u"Older market"_s, ordersUtc(4, 14))};
    QObject* root = load();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return vm->groups().size() == 1; }));
    qml.grab(kSize);
    EXPECT_EQ(textOf(u"DayText"_s), u"5 Mar 2026"_s);
    expectBandWhole(root);
    EXPECT_EQ(find(u"DayCalendar"_s), nullptr); // the pop-up is closed

    click(u"DayButton"_s);
    QQuickItem* calendar = find(u"DayCalendar"_s);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->property("selected").toString(), u"2026-03-05"_s);
    EXPECT_EQ(textOf(u"MonthTitle"_s), u"March 2026"_s);
    EXPECT_NE(find(u"Day-2026-03-05"_s), nullptr);

    // "All days" clears the calendar, shows every market and closes the pop-up.
    click(u"AllDaysButton"_s);
    EXPECT_FALSE(vm->day().isValid());
    EXPECT_EQ(calendar->property("selected").toString(), QString());
    EXPECT_EQ(textOf(u"DayText"_s), u"All days"_s);
    EXPECT_EQ(find(u"DayCalendar"_s), nullptr);
    EXPECT_EQ(vm->groups().size(), 2);

    // Picking a date sets the day and closes the pop-up; a turn of the month does not.
    click(u"DayButton"_s);
    click(u"PreviousMonth"_s);
    EXPECT_EQ(textOf(u"MonthTitle"_s), u"February 2026"_s);
    click(u"NextMonth"_s);
    click(u"Day-2026-03-04"_s);
    EXPECT_EQ(vm->day(), QDate(2026, 3, 4));
    EXPECT_EQ(textOf(u"DayText"_s), u"4 Mar 2026"_s);
    expectBandWhole(root);
    EXPECT_EQ(find(u"DayCalendar"_s), nullptr);
    EXPECT_EQ(vm->groups().size(), 1);

    // A day set in code shows in the calendar, on its own month.
    vm->setDay(QDate(2025, 12, 31));
    click(u"DayButton"_s);
    EXPECT_EQ(calendar->property("selected").toString(), u"2025-12-31"_s);
    EXPECT_EQ(textOf(u"MonthTitle"_s), u"December 2025"_s);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(HistoryViewTest, TheBusyBarStandsInForTheEmptyText)
{
    fakes::FakeStock& stock = exchange();
    stock.hold(FakeCall::TradeHistory);
    ASSERT_NE(load(), nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return vm->isLoading(); }));
    qml.grab(kSize);
    EXPECT_NE(find(u"BusyBar"_s), nullptr);
    EXPECT_EQ(find(u"EmptyText"_s), nullptr);

    stock.release(FakeCall::TradeHistory);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    qml.grab(kSize);
    EXPECT_EQ(find(u"BusyBar"_s), nullptr);
    EXPECT_EQ(textOf(u"EmptyText"_s), u"No trades yet"_s);
    EXPECT_EQ(find(u"TotalPnl"_s)->property("text").toString(), QString());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(HistoryViewTest, LinesShowTheirFiguresAndOpenTheirMarket)
{
    exchange().trades = {
        viewFill(u"t1"_s, u"m1"_s, u"Match Odds"_s, ordersUtc(5, 14)),
        viewFill(u"t2"_s, u"m1"_s, u"Match Odds"_s, ordersUtc(5, 13), StockSide::Lay)};
    ASSERT_NE(load(), nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return vm->groups().size() == 1; }));
    qml.grab(kSize);
    EXPECT_EQ(textOf(u"CurrentName"_s), u"500"_s);
    // Back 10 and lay 10 at 2.5 on one runner: flat, "+$0.00" in the gain colour.
    EXPECT_EQ(textOf(u"TotalPnl"_s), u"+$0.00"_s);
    EXPECT_EQ(textOf(u"Value"_s), u"+$0.00"_s);
    EXPECT_EQ(find(u"HistoryTradeLine"_s), nullptr); // folded

    click(u"Expander"_s);
    auto* group = static_cast<HistoryNodeViewModel*>(vm->groups().at(0));
    EXPECT_TRUE(group->isExpanded());
    const QList<QQuickItem*> lines =
        test::visibleItemsNamed(qml.window()->contentItem(), u"HistoryTradeLine"_s);
    ASSERT_EQ(lines.size(), 2);
    const auto lineText = [](QQuickItem* line, const QString& name) {
        const QList<QQuickItem*> found = test::visibleItemsNamed(line, name);
        return found.isEmpty() ? u"<missing>"_s : found.first()->property("text").toString();
    };
    EXPECT_EQ(lineText(lines[0], u"Side"_s), u"BUY"_s);
    EXPECT_EQ(lineText(lines[0], u"Outcome"_s), u"Runner t1"_s);
    EXPECT_EQ(lineText(lines[0], u"Price"_s), u"2.5"_s);
    EXPECT_EQ(lineText(lines[0], u"Stake"_s), u"$10"_s);
    EXPECT_FALSE(test::visibleItemsNamed(lines[0], u"BuyMark"_s).isEmpty());
    EXPECT_EQ(lineText(lines[1], u"Side"_s), u"SELL"_s);
    EXPECT_FALSE(test::visibleItemsNamed(lines[1], u"SellMark"_s).isEmpty());

    // A double tap on a fill opens its market; with Alt in the depth grid.
    const QPoint centre =
        lines[1]->mapToScene(QPointF(lines[1]->width() / 2, lines[1]->height() / 2)).toPoint();
    QTest::mouseDClick(qml.window(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(qml.window(), Qt::LeftButton, Qt::AltModifier, centre);
    FakeClock::settle();
    EXPECT_EQ(opener.calls, (QStringList{u"openById m1 ladder"_s, u"openById m1 grid"_s}));

    // Folding from the expander clears the node's state.
    click(u"Expander"_s);
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(find(u"HistoryTradeLine"_s), nullptr);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
