// One outcome's ladder table offscreen over a column of a market window on a FakeStock, driven
// by synthetic mouse input: the click rule of the lay, back and green-up cells, the hover
// preview, the traded column leaving and coming back, centring and gliding on the fake clock,
// whole-row snapping, and the own-order badges with their cancel buttons and their drag.
#include <gtest/gtest.h>

#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "LadderColumnFixture.h"
#include "app/QmlPaths.h"
#include "app/views/cards/OrderModel.h"
#include "app/windows/ladder/BetDrag.h"
#include "app/windows/ladder/LadderGlide.h"
#include "common/QmlHarness.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::dec;

constexpr int kWidth = 420;  // five cells of 82 and the 10-wide map
constexpr int kHeight = 226; // the 26-high header and ten rungs
constexpr int kHeader = 26;

enum Cell { Green, Lay, Price, Back, Traded };

class LadderTableViewTest : public ::testing::Test, public test::LadderColumnFixture {
protected:
    void SetUp() override
    {
        LadderGlide::install(&glide);
        // Every save of the settings hands the window's default stake to the columns.
        settings.record.stakesFor(StockType::Betfair).defaultStake = dec("10");
        // A venue that reports traded volume: the traded column shows.
        stock->capabilities = {StockCapability::TradedVolume};
        attached();
        window->setOneClick(false);
        // 100 rungs from 2.00 (row 0) down to 1.01 (row 99): 2000 high in a 200-high list.
        column(window.get(), test::ticks(u"m1"_s, 100), "10");
        c().setAnchorRow(-1);
        c().setStakeIsLiability(false);
    }
    /// The traded column's setting, saved as the settings page saves it.
    void showTraded(bool show)
    {
        settings.record.showTraded = show;
        settings.save();
    }

    void TearDown() override
    {
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        BetDrag::instance().reset();
        LadderGlide::install(nullptr);
    }

    OutcomeLadderColumn& c() { return *columns.front(); }

    QQuickItem* show(OutcomeLadderColumn& column)
    {
        QObject* root = qml.load(qmlUrl(u"views/ladder/LadderTableView"_s),
                                 {{u"column"_s, QVariant::fromValue(&column)},
                                  {u"width"_s, kWidth},
                                  {u"height"_s, kHeight}});
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        qml.grab(QSize(kWidth, kHeight));
        view = qobject_cast<QQuickItem*>(root);
        rungs = view ? test::visibleItemsNamed(view, u"Rungs"_s).value(0) : nullptr;
        return view;
    }
    void settle(int passes = 30)
    {
        for (int i = 0; i < passes; ++i)
            FakeClock::settle();
    }
    double offset() const { return rungs->property("contentY").toDouble(); }
    void setOffset(double y) { rungs->setProperty("contentY", y); }
    double cellWidth() const { return columns.front()->showTraded() ? 82 : 102; }

    /// The middle of `cell` of rung `row` in the window, as the list is scrolled now.
    QPoint at(int row, Cell cell) const
    {
        return QPointF(cellWidth() * (int(cell) + 0.5), kHeader + row * 20 + 10 - offset())
            .toPoint();
    }
    QStringList drafts() const
    {
        QStringList out;
        for (const OrderModel* d : columns.front()->drafts())
            out.append((d->side() == StockSide::Back ? u"B "_s : u"L "_s) + d->price().toString() +
                       u' ' + d->size().toString());
        return out;
    }
    QStringList staged() const
    {
        QStringList out;
        for (const StockPositionLeg& l : columns.front()->staged())
            out.append((l.side == StockSide::Back ? u"B "_s : u"L "_s) + l.price.toString() + u' ' +
                       l.size.toString());
        return out;
    }
    void dropDrafts()
    {
        for (OrderModel* d : c().drafts())
            c().drop(d);
    }
    void ownOrder(int row, StockSide side, const QString& id)
    {
        if (side == StockSide::Back) {
            c().rows().setOwnBack(row, dec("10"));
            c().rows().setOwnBackOrderId(row, id);
        } else {
            c().rows().setOwnLay(row, dec("10"));
            c().rows().setOwnLayOrderId(row, id);
        }
    }
    int count(const QString& name) { return int(test::visibleItemsNamed(view, name).size()); }

    LadderGlide glide{clock};
    test::QmlHarness qml;
    QQuickItem* view = nullptr;
    QQuickItem* rungs = nullptr;
};

TEST_F(LadderTableViewTest, ALeftPressAndReleaseOnOneCellTrades)
{
    // A position with green-up figures on rungs 3 and 4 only.
    c().setHasPosition(true);
    c().setProfitIfWin(dec("12"));
    c().setProfitIfLose(dec("-4"));
    c().rows().setGreen(3, dec("1.5"));
    c().rows().setGreen(4, dec("1.4"));
    ASSERT_NE(show(c()), nullptr);
    QQuickWindow* w = qml.window();

    struct Press {
        Qt::MouseButton button;
        int row;
        Cell cell;
    };
    const struct {
        const char* name;
        Press down;
        Press up;
        const char* drafts; // "|" between drafts; "" for none
    } cases[] = {
        {"lay cell, no depth there",
         {Qt::LeftButton, 2, Lay},
         {Qt::LeftButton, 2, Lay},
         "L 1.98 10"},
        {"back cell", {Qt::LeftButton, 5, Back}, {Qt::LeftButton, 5, Back}, "B 1.95 10"},
        {"green-up cell with a figure",
         {Qt::LeftButton, 4, Green},
         {Qt::LeftButton, 4, Green},
         "L 1.96 8.16"},
        {"green-up cell without one", {Qt::LeftButton, 6, Green}, {Qt::LeftButton, 6, Green}, ""},
        {"price cell", {Qt::LeftButton, 2, Price}, {Qt::LeftButton, 2, Price}, ""},
        {"traded cell", {Qt::LeftButton, 2, Traded}, {Qt::LeftButton, 2, Traded}, ""},
        {"right button", {Qt::RightButton, 2, Lay}, {Qt::RightButton, 2, Lay}, ""},
        {"middle button", {Qt::MiddleButton, 5, Back}, {Qt::MiddleButton, 5, Back}, ""},
        {"released on the other side", {Qt::LeftButton, 2, Lay}, {Qt::LeftButton, 2, Back}, ""},
        {"released on the next rung", {Qt::LeftButton, 2, Lay}, {Qt::LeftButton, 3, Lay}, ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        QTest::mousePress(w, t.down.button, {}, at(t.down.row, t.down.cell));
        QTest::mouseRelease(w, t.up.button, {}, at(t.up.row, t.up.cell));
        settle(3);
        EXPECT_EQ(drafts().join(u'|'), QString::fromLatin1(t.drafts));
        dropDrafts();
    }

    // Released outside the table: nothing, and the next left click starts afresh.
    QTest::mousePress(w, Qt::LeftButton, {}, at(2, Lay));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(kWidth - 5, 100)); // on the map
    EXPECT_TRUE(drafts().isEmpty());
    QTest::mouseRelease(w, Qt::LeftButton, {}, at(2, Lay)); // a stray release
    EXPECT_TRUE(drafts().isEmpty());
    QTest::mouseClick(w, Qt::LeftButton, {}, at(7, Lay));
    EXPECT_EQ(drafts(), QStringList{u"L 1.93 10"_s});
}

// The preview of the order a click would make, and the one hover frame of the table over
// the cell that would take the click (a green-up cell only while it shows a figure).
TEST_F(LadderTableViewTest, HoveringALayOrBackCellPreviewsItsOrder)
{
    c().rows().setGreen(5, dec("1.5"));
    ASSERT_NE(show(c()), nullptr);
    QQuickWindow* w = qml.window();
    const auto frame = [this]() -> QRect {
        const QList<QQuickItem*> shown = test::visibleItemsNamed(view, u"HoverMark"_s);
        if (shown.isEmpty())
            return {};
        return shown[0]
            ->mapRectToScene(QRectF(0, 0, shown[0]->width(), shown[0]->height()))
            .toRect();
    };
    const auto cellAt = [this](int row, Cell cell) {
        const int width = int(cellWidth());
        return QRect(width * int(cell), kHeader + row * 20 - int(offset()), width - 1, 19);
    };
    const struct {
        const char* name;
        QPoint point;
        const char* staged;
        QRect frame;
    } moves[] = {
        {"back cell: a back order", at(3, Back), "B 1.97 10", cellAt(3, Back)},
        {"lay cell: a lay order", at(3, Lay), "L 1.97 10", cellAt(3, Lay)},
        {"the next rung", at(4, Lay), "L 1.96 10", cellAt(4, Lay)},
        {"price cell: none", at(4, Price), "", {}},
        {"green-up cell without a figure: none", at(4, Green), "", {}},
        {"green-up cell with a figure: framed", at(5, Green), "", cellAt(5, Green)},
        {"back again", at(8, Back), "B 1.92 10", cellAt(8, Back)},
        {"the map: none", QPoint(kWidth - 5, 100), "", {}},
        {"the header: none", QPoint(100, 10), "", {}},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        QTest::mouseMove(w, m.point);
        EXPECT_EQ(staged().join(u'|'), QString::fromLatin1(m.staged));
        EXPECT_EQ(frame(), m.frame);
    }
}

// A typed stake too large for any order (here 29 digits, inside the decimal's range) marks
// the box: hovering previews nothing, a one-click sends nothing, and the staged draft's own
// boxes take no such amount either; nothing overflows on the way.
TEST_F(LadderTableViewTest, AStakeThatDoesNotFitIsMarkedAndNeitherPreviewedNorSent)
{
    window->setOneClick(true);
    ASSERT_NE(show(c()), nullptr);
    QQuickWindow* w = qml.window();
    const QString huge = u"12345678901234567890123456789"_s;
    c().setStakeText(huge);
    EXPECT_FALSE(c().stakeValid());
    EXPECT_EQ(c().stakeText(), huge);

    QTest::mouseMove(w, at(3, Back));
    EXPECT_TRUE(staged().isEmpty());
    QTest::mouseMove(w, at(4, Lay));
    EXPECT_TRUE(staged().isEmpty());
    QTest::mouseClick(w, Qt::LeftButton, {}, at(4, Lay));
    FakeClock::settle();
    EXPECT_TRUE(stock->placedRequests.isEmpty());

    // The click staged the box's last amount for correcting; its boxes refuse the huge one.
    ASSERT_EQ(c().drafts().size(), 1);
    OrderModel* draft = c().drafts().front();
    for (const QString& typed : {huge, u"9999999999999999999999999999"_s}) {
        SCOPED_TRACE(typed.toStdString());
        draft->setSizeText(typed);
        EXPECT_FALSE(draft->sizeValid());
        EXPECT_FALSE(draft->canSend());
        draft->setPriceText(typed);
        EXPECT_FALSE(draft->priceValid());
        EXPECT_FALSE(draft->profitText().isEmpty());
        draft->send();
        QTest::mouseMove(w, at(2, Back));
    }
    FakeClock::settle();
    EXPECT_TRUE(stock->placedRequests.isEmpty());

    // A stake that fits clears the mark and previews again.
    c().setStakeText(u"25"_s);
    EXPECT_TRUE(c().stakeValid());
    QTest::mouseMove(w, at(3, Back));
    EXPECT_EQ(staged().last(), u"B 1.97 25"_s);
}

TEST_F(LadderTableViewTest, TheTradedColumnLeavesAndComesBackLast)
{
    c().rows().setTraded(0, dec("1250"));
    c().rescaleTraded();
    ASSERT_NE(show(c()), nullptr);
    const auto tradedText = [this]() -> QString {
        const QList<QQuickItem*> shown = test::visibleItemsNamed(view, u"TradedHeader"_s);
        if (shown.isEmpty())
            return u"(hidden)"_s;
        QStringList texts;
        QList<QQuickItem*> todo{shown[0]};
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            const QVariant text = item->property("text");
            if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
                texts.append(text.toString());
            todo.append(item->childItems());
        }
        return texts.join(u'|');
    };
    EXPECT_EQ(tradedText(), c().totalTradedText());
    EXPECT_FALSE(c().totalTradedText().isEmpty());

    showTraded(false);
    qml.grab(QSize(kWidth, kHeight));
    EXPECT_EQ(tradedText(), u"(hidden)"_s);
    // Four cells share the width now: the back cell is where the traded one was.
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, at(2, Back));
    EXPECT_EQ(drafts(), QStringList{u"B 1.98 10"_s});

    // The total changes while hidden; back at the end, the header shows the new one.
    c().rows().setTraded(1, dec("2000"));
    c().rescaleTraded();
    showTraded(true);
    qml.grab(QSize(kWidth, kHeight));
    EXPECT_EQ(tradedText(), c().totalTradedText());
    dropDrafts();
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, at(2, Back));
    EXPECT_EQ(drafts(), QStringList{u"B 1.98 10"_s});
}

TEST_F(LadderTableViewTest, TheTradedVolumeKeepsClearOfTheOwnMatchedFigures)
{
    // Every volume is drawn at the size of the others, never shrunk: rung 0 holds both own
    // matched figures beside a five-digit volume and rung 2 figures wider still, so there
    // only the bar shows the volume; rung 1 a volume alone; rung 3 a short volume beside one
    // short figure, both whole.
    c().rows().setTraded(0, dec("31210"));
    c().rows().setBackMatched(0, dec("4"));
    c().rows().setLayMatched(0, dec("250"));
    c().rows().setTraded(1, dec("3121"));
    c().rows().setTraded(2, dec("31210"));
    c().rows().setBackMatched(2, dec("1250.5"));
    c().rows().setLayMatched(2, dec("2500"));
    c().rows().setTraded(3, dec("42"));
    c().rows().setBackMatched(3, dec("5"));
    c().rescaleTraded();
    ASSERT_NE(show(c()), nullptr);
    settle();
    qml.grab(QSize(kWidth, kHeight));

    const auto rowOf = [this](QQuickItem* item) {
        return int((item->mapToScene(QPointF(0, 0)).y() - kHeader + offset()) / 20);
    };
    QHash<int, double> matchedRight;
    for (QQuickItem* figures : test::visibleItemsNamed(view, u"Matched"_s))
        matchedRight.insert(rowOf(figures),
                            figures->mapToScene(QPointF(figures->implicitWidth(), 0)).x());
    ASSERT_EQ(matchedRight.size(), 3);
    QHash<int, QString> volumes;
    for (QQuickItem* text : test::visibleItemsNamed(view, u"TradedText"_s)) {
        const QString shown = text->property("text").toString();
        if (shown.isEmpty())
            continue;
        const int row = rowOf(text);
        volumes.insert(row, shown);
        // The size drawn, which a fit-to-width text would shrink below its font's.
        EXPECT_EQ(text->property("fontInfo").value<QJSValue>().property(u"pixelSize"_s).toInt(), 12)
            << row;
        const double right = text->mapToScene(QPointF(text->width(), 0)).x();
        const double inkLeft = right - text->property("contentWidth").toDouble();
        EXPECT_LE(right, kWidth) << row;
        if (matchedRight.contains(row)) {
            EXPECT_GE(inkLeft, matchedRight.value(row) + 2) << row << " " << shown.toStdString();
        }
    }
    EXPECT_FALSE(volumes.contains(0)) << volumes.value(0).toStdString();
    EXPECT_TRUE(volumes.contains(1));
    EXPECT_FALSE(volumes.contains(2)) << volumes.value(2).toStdString();
    EXPECT_TRUE(volumes.contains(3));
}

TEST_F(LadderTableViewTest, CentresTheAnchorWithAGlideAndANewAnchorStartsItOver)
{
    ASSERT_NE(show(c()), nullptr);
    c().setAnchorRow(50); // 50 x 20 - 100 + 10 = 910, snapped to 920
    settle();
    EXPECT_TRUE(glide.isTicking());
    clock.advance(112);
    EXPECT_NEAR(offset(), 811.1593688955671, 1e-9); // the glide's own offsets are not snapped
    c().setAnchorRow(80); // 1600 - 90 = 1510, snapped to 1520, from where the glide got to
    settle();
    clock.advance(208);
    EXPECT_LT(offset(), 1520);
    clock.advance(16);
    EXPECT_EQ(offset(), 1520);
    EXPECT_FALSE(glide.isTicking());

    // Within one row of the centre: nothing moves.
    setOffset(900);
    c().setAnchorRow(-1); // clearing the anchor starts nothing
    c().setAnchorRow(50);
    settle();
    EXPECT_FALSE(glide.isTicking());
    EXPECT_EQ(offset(), 900);
}

TEST_F(LadderTableViewTest, ATableShownWithItsAnchorSetCentresOnceLaidOut)
{
    c().setAnchorRow(50);
    ASSERT_NE(show(c()), nullptr);
    settle();
    clock.advance(224);
    EXPECT_EQ(offset(), 920);
}

TEST_F(LadderTableViewTest, RowsThatAllFitAreNeverScrolled)
{
    OutcomeLadderColumn& few = column(window.get(), test::ticks(u"m1"_s, 5), "10", {}, u"r1"_s);
    ASSERT_NE(show(few), nullptr);
    few.setAnchorRow(4);
    settle(60); // more than the 25 attempts
    EXPECT_FALSE(glide.isTicking());
    EXPECT_EQ(offset(), 0);
}

TEST_F(LadderTableViewTest, ScrollsComeToRestOnWholeRows)
{
    ASSERT_NE(show(c()), nullptr);
    setOffset(37); // a wheel or scroll-bar move that stopped at 37
    EXPECT_EQ(offset(), 40);
    setOffset(1805); // past the last whole row of 1800
    EXPECT_EQ(offset(), 1800);
    setOffset(0);
    EXPECT_EQ(offset(), 0);
}

TEST_F(LadderTableViewTest, ATableClosedMidGlideLeavesNoTimerRunning)
{
    ASSERT_NE(show(c()), nullptr);
    c().setAnchorRow(50);
    settle();
    clock.advance(32);
    ASSERT_TRUE(glide.isTicking());
    ASSERT_NE(qml.loadText("import QtQuick\nItem {}\n"), nullptr); // the table is gone
    rungs = nullptr;
    clock.advance(16);
    EXPECT_FALSE(glide.isTicking());
}

TEST_F(LadderTableViewTest, BadgesShowOnlyOnRungsWithOwnOrdersAndCancelOrDrag)
{
    stock->emitOrder(test::restingOrder(u"b1"_s, StockSide::Back, "1.98"));
    stock->emitOrder(test::restingOrder(u"l1"_s, StockSide::Lay, "1.94"));
    stock->openOrders = {test::openOrder(u"b1"_s, StockSide::Back, "1.98"),
                         test::openOrder(u"l1"_s, StockSide::Lay, "1.94")};
    settle(5);
    ownOrder(2, StockSide::Back, u"b1"_s);
    ownOrder(6, StockSide::Lay, u"l1"_s);
    ASSERT_NE(show(c()), nullptr);
    QQuickWindow* w = qml.window();
    EXPECT_EQ(count(u"Bet"_s), 2);
    EXPECT_EQ(count(u"Kill"_s), 2);
    EXPECT_EQ(count(u"Drop"_s), 0);

    // The cancel button cancels and starts no drag.
    const QList<QQuickItem*> kills = test::visibleItemsNamed(view, u"Kill"_s);
    QQuickItem* kill = nullptr;
    for (QQuickItem* k : kills)
        if (k->mapToScene(QPointF(0, 0)).y() > at(6, Price).y() - 10)
            kill = k;
    ASSERT_NE(kill, nullptr);
    const QPoint killAt =
        kill->mapToScene(QPointF(kill->width() / 2, kill->height() / 2)).toPoint();
    QTest::mousePress(w, Qt::LeftButton, {}, killAt);
    QTest::mouseMove(w, killAt + QPoint(0, 30));
    EXPECT_FALSE(BetDrag::instance().dragging());
    QTest::mouseRelease(w, Qt::LeftButton, {}, killAt + QPoint(0, 30));
    QTest::mouseClick(w, Qt::LeftButton, {}, killAt);
    settle(5);
    EXPECT_EQ(stock->cancelledOrderIds, QStringList{u"l1"_s});
    EXPECT_EQ(BetDrag::instance().row(), -1);

    // A right press on a badge starts no drag either.
    QTest::mousePress(w, Qt::RightButton, {}, at(2, Price) - QPoint(10, 0));
    QTest::mouseMove(w, at(5, Price));
    EXPECT_FALSE(BetDrag::instance().dragging());
    QTest::mouseRelease(w, Qt::RightButton, {}, at(5, Price));

    // The badge dragged from rung 2 to rung 5 moves the order to 1.95.
    QTest::mousePress(w, Qt::LeftButton, {}, at(2, Price) - QPoint(10, 0));
    QTest::mouseMove(w, at(2, Price) - QPoint(10, -3));
    EXPECT_FALSE(BetDrag::instance().dragging());
    QTest::mouseMove(w, at(4, Price));
    QTest::mouseMove(w, at(5, Traded));
    EXPECT_TRUE(BetDrag::instance().dragging());
    EXPECT_TRUE(c().rows().at(2).isMoving());
    EXPECT_TRUE(c().rows().at(5).isDropTarget());
    qml.grab(QSize(kWidth, kHeight));
    EXPECT_EQ(count(u"Drop"_s), 1);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at(5, Traded));
    settle(5);
    EXPECT_EQ(stock->cancelledOrderIds, (QStringList{u"l1"_s, u"b1"_s}));
    ASSERT_EQ(stock->placedRequests.size(), 1);
    EXPECT_EQ(stock->placedRequests[0].price, dec("1.95"));
    EXPECT_FALSE(c().rows().at(2).isMoving());
    EXPECT_FALSE(c().rows().at(5).isDropTarget());
    // No draft came from the presses on the table.
    EXPECT_TRUE(drafts().isEmpty());
}

} // namespace
} // namespace vexlane
