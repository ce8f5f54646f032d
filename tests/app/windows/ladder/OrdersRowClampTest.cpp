// The height of a ladder column's orders strip: shrunk for lack of room and grown back to
// the user's height, collapsed while hidden, stored only when a splitter drag ends.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <QSignalSpy>

#include "app/windows/ladder/OrdersRowClamp.h"
#include "common/TestSupport.h"
#include "../SettingsStub.h"

namespace vexlane {
namespace {

using test::kNaN;

/// One thing that happens to a column's stack and the strip it must leave.
struct ClampStep {
    enum Kind { Size, Show, Hide, Drag, DragEnd } kind;
    double value = 0; ///< Size: the stack's height; Drag: the height dragged to
    double height;    ///< the strip's height after the step
    bool clamped;
};

struct ClampCase {
    const char* name;
    double stored;
    std::vector<ClampStep> steps;
    double minimum;      ///< the row's least height after the last step
    double maximum;      ///< the row's greatest height after the last step
    double storedAfter;  ///< OrdersHeight after the last step
    int saves;
};

const ClampCase kClampCases[] = {
    {"ShrinksForLackOfRoomAndGrowsBack",
     216,
     {{ClampStep::Size, 400, 216, false},
      {ClampStep::Size, 250, 170, true},
      {ClampStep::Size, 400, 216, false}},
     60,
     320,
     216,
     0},
    {"AHundredHighStackLeavesTwenty", 216, {{ClampStep::Size, 100, 20, true}}, 20, 20, 216, 0},
    {"EightyOrLessCollapses", 216, {{ClampStep::Size, 80, 0, true}}, 0, 0, 216, 0},
    {"BelowEightyCollapses",
     216,
     {{ClampStep::Size, 400, 216, false}, {ClampStep::Size, 50, 0, true}},
     0,
     0,
     216,
     0},
    {"AZeroHighStackChangesNothing",
     216,
     {{ClampStep::Size, 400, 216, false}, {ClampStep::Size, 0, 216, false}},
     60,
     320,
     216,
     0},
    {"ADragStoresOnceWhenItEnds",
     216,
     {{ClampStep::Size, 600, 216, false},
      {ClampStep::Drag, 260, 260, false},
      {ClampStep::Drag, 300, 300, false},
      {ClampStep::DragEnd, 0, 300, false}},
     60,
     520,
     300,
     1},
    {"ADragStaysWithinTheRowsLimits",
     216,
     {{ClampStep::Size, 400, 216, false},
      {ClampStep::Drag, 900, 320, false},
      {ClampStep::DragEnd, 0, 320, false},
      {ClampStep::Drag, 10, 60, false},
      {ClampStep::DragEnd, 0, 60, false}},
     60,
     320,
     60,
     2},
    {"HidingCollapsesAndWritesNothing",
     216,
     {{ClampStep::Size, 400, 216, false}, {ClampStep::Hide, 0, 0, false}},
     0,
     320,
     216,
     0},
    {"ShowingRestoresTheHeightAtHide",
     216,
     {{ClampStep::Size, 600, 216, false},
      {ClampStep::Drag, 250, 250, false},
      {ClampStep::Hide, 0, 0, false},
      {ClampStep::Show, 0, 250, false}},
     60,
     520,
     216,
     0},
    {"ShowingAfterAClampedHideRestoresTheUsersHeightCappedByTheRoom",
     216,
     {{ClampStep::Size, 250, 170, true},
      {ClampStep::Hide, 0, 0, true},
      {ClampStep::Size, 260, 0, true},
      {ClampStep::Show, 0, 180, true},
      {ClampStep::Size, 500, 216, false}},
     60,
     420,
     216,
     0},
    {"ShrunkAndGrownWhileHiddenShowsTheRememberedHeight",
     216,
     {{ClampStep::Size, 400, 216, false},
      {ClampStep::Hide, 0, 0, false},
      {ClampStep::Size, 150, 0, false},
      {ClampStep::Size, 500, 0, false},
      {ClampStep::Show, 0, 216, false}},
     60,
     420,
     216,
     0},
    {"AStoredThreeHundredStartsAtThreeHundred",
     300,
     {{ClampStep::Size, 600, 300, false}},
     60,
     520,
     300,
     0},
    {"ANegativeStoredHeightIsTheDefaultUntilTheNextDrag",
     -5,
     {{ClampStep::Size, 600, 216, false}},
     60,
     520,
     -5,
     0},
    {"AZeroStoredHeightIsTheDefault", 0, {{ClampStep::Size, 600, 216, false}}, 60, 520, 0, 0},
};

TEST(OrdersRowClampTest, Steps)
{
    for (const ClampCase& c : kClampCases) {
        SCOPED_TRACE(c.name);
        test::SettingsStub settings;
        settings.record.ordersHeight = c.stored;
        OrdersRowClamp clamp(&settings);
        bool shown = true;
        double stack = 0;
        clamp.apply(shown, stack);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const ClampStep& s = c.steps[i];
            switch (s.kind) {
            case ClampStep::Size:
                stack = s.value;
                clamp.clamp(shown, stack);
                break;
            case ClampStep::Show:
                shown = true;
                clamp.apply(shown, stack);
                break;
            case ClampStep::Hide:
                shown = false;
                clamp.apply(shown, stack);
                break;
            case ClampStep::Drag:
                clamp.drag(s.value);
                break;
            case ClampStep::DragEnd:
                clamp.dragEnded();
                break;
            }
            EXPECT_EQ(clamp.rowHeight(), s.height);
            EXPECT_EQ(clamp.clamped(), s.clamped);
        }
        EXPECT_EQ(clamp.rowMinimum(), c.minimum);
        EXPECT_EQ(clamp.rowMaximum(), c.maximum);
        EXPECT_EQ(settings.record.ordersHeight, c.storedAfter);
        EXPECT_EQ(settings.saves, c.saves);
    }
}

TEST(OrdersRowClampTest, ANaNStoredHeightIsTheDefault)
{
    test::SettingsStub settings;
    settings.record.ordersHeight = kNaN;
    OrdersRowClamp clamp(&settings);
    EXPECT_EQ(clamp.remembered(), 216);
    EXPECT_EQ(clamp.rowHeight(), 216);
}

// A column opened after a drag starts at the dragged height; one opened before keeps its own.
TEST(OrdersRowClampTest, ADragSetsTheStartOfLaterColumnsOnly)
{
    test::SettingsStub settings;
    OrdersRowClamp before(&settings);
    OrdersRowClamp dragged(&settings);
    for (OrdersRowClamp* clamp : {&before, &dragged})
        clamp->apply(true, 600);
    dragged.drag(300);
    EXPECT_EQ(dragged.dragEnded(), 300);
    OrdersRowClamp after(&settings);
    after.apply(true, 600);
    EXPECT_EQ(before.rowHeight(), 216);
    EXPECT_EQ(after.rowHeight(), 300);
}

TEST(OrdersRowClampTest, WithoutSettingsStartsAtTheDefaultAndStoresNothing)
{
    OrdersRowClamp clamp;
    clamp.apply(true, 600);
    EXPECT_EQ(clamp.rowHeight(), 216);
    clamp.drag(300);
    EXPECT_EQ(clamp.dragEnded(), std::nullopt);
    EXPECT_EQ(clamp.rowHeight(), 300);
}

// The relayout that a write causes reports nearly the same height: nothing is written again.
TEST(OrdersRowClampTest, ChangesOfHalfAPixelOrLessAreNotWritten)
{
    OrdersRowClamp clamp;
    clamp.apply(true, 296.3);
    EXPECT_EQ(clamp.rowHeight(), 216);
    QSignalSpy rows(&clamp, &OrdersRowClamp::rowChanged);
    clamp.clamp(true, 295.6); // room 215.6: within half a pixel of 216
    EXPECT_EQ(clamp.rowHeight(), 216);
    EXPECT_DOUBLE_EQ(clamp.rowMaximum(), 215.6);
    clamp.clamp(true, 295.4); // room 215.4
    EXPECT_DOUBLE_EQ(clamp.rowHeight(), 215.4);
    EXPECT_EQ(rows.count(), 2);
}

} // namespace
} // namespace vexlane
