// Dragging an own order to another rung over a market window on a FakeStock: what starts a
// drag, what a release moves (a replace of the order at the exchange), which rungs are
// marked on the way, and that no mark is left behind however the drag ends.
#include <gtest/gtest.h>

#include "LadderColumnFixture.h"
#include "app/windows/ladder/BetDrag.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::dec;
using test::ladderOf;

/// One pointer event of a drag. Rungs are named by price; none (nullptr): off the table.
struct DragStep {
    enum Kind { Press, Move, Release, Lost, NewRungs } kind;
    const char* rung = nullptr;
    QPointF point;
    Qt::MouseButton button = Qt::LeftButton;
    /// After the step: the rung marked moving and the one marked as target ("": none).
    const char* moving = "";
    const char* target = "";
};

DragStep press(const char* rung, QPointF point = {10, 10}, Qt::MouseButton button = Qt::LeftButton)
{
    return {DragStep::Press, rung, point, button, "", ""};
}
DragStep move(QPointF point, const char* over, const char* moving, const char* target)
{
    return {DragStep::Move, over, point, Qt::LeftButton, moving, target};
}
DragStep release(const char* over)
{
    return {DragStep::Release, over, {}, Qt::LeftButton, "", ""};
}
DragStep lost()
{
    return {DragStep::Lost, nullptr, {}, Qt::LeftButton, "", ""};
}
DragStep newRungs()
{
    return {DragStep::NewRungs, nullptr, {}, Qt::LeftButton, "", ""};
}

struct DragCase {
    const char* name;
    std::vector<DragStep> steps;
    /// The orders sent in place of moved ones ("B 3 10"), and the ones cancelled.
    QStringList placed;
    QStringList cancelled;
};

// The rungs, highest first: 3, 2.55, 2.2 (own back b1 and own lay l1), 2 (own lay l2), 1.01.
const DragCase kDragCases[] = {
    {"PressAndReleaseWithoutMoving", {press("2.2"), release("2.2")}, {}, {}},
    {"ThreeUnitsStartNoDrag", {press("2.2"), move({13, 10}, "3", "", ""), release("3")}, {}, {}},
    {"ExactlyFourUnitsStartTheDragAndTheBackOrderMoves",
     {press("2.2"), move({10, 14}, "3", "2.2", "3"), release("3")},
     {u"B 3 10"_s},
     {u"b1"_s}},
    {"ALayOnlyRungMovesItsLayOrder",
     {press("2"), move({10, 40}, "2.55", "2", "2.55"), release("2.55")},
     {u"L 2.55 10"_s},
     {u"l2"_s}},
    {"BackOverTheSourceClearsTheTarget",
     {press("2.2"), move({10, 30}, "2", "2.2", "2"), move({10, 12}, "2.2", "2.2", ""),
      release("2.2")},
     {},
     {}},
    {"ARungWithoutAnOwnOrderIsNoSource",
     {press("2.55"), move({10, 40}, "3", "", ""), release("3")},
     {},
     {}},
    {"TheRightButtonStartsNoDrag",
     {press("2.2", {10, 10}, Qt::RightButton), move({10, 40}, "3", "", ""), release("3")},
     {},
     {}},
    {"AReleaseOutsideTheTableMovesNothing",
     {press("2.2"), move({10, 40}, "3", "2.2", "3"), move({10, 400}, nullptr, "2.2", ""),
      release(nullptr)},
     {},
     {}},
    {"ALostGrabEndsTheDrag",
     {press("2.2"), move({10, 40}, "3", "2.2", "3"), lost(), move({10, 60}, "3", "", ""),
      release("3")},
     {},
     {}},
    {"TheNextPressStartsAfresh",
     {press("2.2"), move({10, 40}, "3", "2.2", "3"), press("2"), release("1.01")},
     {},
     {}},
    {"NewRungsEndTheDrag",
     {press("2.2"), move({10, 40}, "3", "2.2", "3"), newRungs(), move({10, 60}, "3", "", ""),
      release("3")},
     {},
     {}},
};

class BetDragTest : public ::testing::TestWithParam<DragCase>, public test::LadderColumnFixture {
protected:
    void SetUp() override
    {
        attached();
        window->setOneClick(false);
        column(window.get(), ladderOf({"1.01", "2", "2.2", "2.55", "3"}), "10");
        stock->emitOrder(test::restingOrder(u"b1"_s, StockSide::Back, "2.2"));
        stock->emitOrder(test::restingOrder(u"l1"_s, StockSide::Lay, "2.2"));
        stock->emitOrder(test::restingOrder(u"l2"_s, StockSide::Lay, "2"));
        stock->openOrders = {test::openOrder(u"b1"_s, StockSide::Back, "2.2"),
                             test::openOrder(u"l1"_s, StockSide::Lay, "2.2"),
                             test::openOrder(u"l2"_s, StockSide::Lay, "2")};
        settle();
        LadderRows& rows = c().rows();
        rows.setOwnBack(row("2.2"), dec("10"));
        rows.setOwnBackOrderId(row("2.2"), u"b1"_s);
        rows.setOwnLay(row("2.2"), dec("10"));
        rows.setOwnLayOrderId(row("2.2"), u"l1"_s);
        rows.setOwnLay(row("2"), dec("10"));
        rows.setOwnLayOrderId(row("2"), u"l2"_s);
        stock->cancelledOrderIds.clear();
        stock->placedRequests.clear();
    }
    void TearDown() override { BetDrag::instance().reset(); }

    OutcomeLadderColumn& c() { return *columns.front(); }
    int row(const char* price) { return price ? c().rowOf(dec(price)) : -1; }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            FakeClock::settle();
    }
    /// The price of the only rung whose `flag` is set, "" for none, "many" for more.
    QString marked(bool (LadderPriceRow::*flag)() const)
    {
        QStringList out;
        for (const LadderPriceRow& r : c().rows().rows())
            if ((r.*flag)())
                out.append(r.price().toString());
        return out.size() > 1 ? u"many"_s : out.value(0);
    }
};

TEST_P(BetDragTest, Drag)
{
    BetDrag& drag = BetDrag::instance();
    for (const DragStep& step : GetParam().steps) {
        switch (step.kind) {
        case DragStep::Press:
            drag.press(&c(), row(step.rung), step.point, step.button);
            break;
        case DragStep::Move:
            drag.move(step.point, row(step.rung));
            EXPECT_EQ(marked(&LadderPriceRow::isMoving), QString::fromLatin1(step.moving));
            EXPECT_EQ(marked(&LadderPriceRow::isDropTarget), QString::fromLatin1(step.target));
            break;
        case DragStep::Release:
            drag.release(row(step.rung));
            break;
        case DragStep::Lost:
            drag.reset();
            break;
        case DragStep::NewRungs: // the same prices, new rungs: row numbers no longer hold
            c().setLadder(ladderOf({"1.01", "2", "2.2", "2.55", "3"}));
            EXPECT_EQ(drag.row(), -1);
            break;
        }
    }
    settle();
    QStringList placed;
    for (const StockOrderRequest& r : stock->placedRequests)
        placed.append((r.side == StockSide::Back ? u"B "_s : u"L "_s) + r.price.toString() + u' ' +
                      r.size.toString());
    EXPECT_EQ(placed, GetParam().placed);
    EXPECT_EQ(stock->cancelledOrderIds, GetParam().cancelled);
    // However the drag ended, no rung is left marked.
    EXPECT_EQ(marked(&LadderPriceRow::isMoving), QString());
    EXPECT_EQ(marked(&LadderPriceRow::isDropTarget), QString());
    EXPECT_FALSE(drag.dragging());
}

INSTANTIATE_TEST_SUITE_P(Cases, BetDragTest, ::testing::ValuesIn(kDragCases),
                         [](const ::testing::TestParamInfo<DragCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vexlane
