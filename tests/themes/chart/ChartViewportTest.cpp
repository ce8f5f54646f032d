// The chart's time window under new data and the pointer, the event picked for a tooltip
// and where that tooltip goes.
#include <gtest/gtest.h>

#include <cmath>

#include "themes/chart/ChartLayout.h"
#include "themes/chart/ChartViewport.h"

#include "ChartLists.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

using test::kSize;
using test::listOf;

// Both ticks carry the same prices, so a window computed from this series depends only on the
// times of its first and last tick.
ChartData series(qint64 first, qint64 last)
{
    return ChartData(listOf<ChartTick>({{first, 1.9, 2.1}, {last, 1.9, 2.1}}), nullptr, nullptr);
}

// Sets the window directly, without data, so a case can start from windows that fitting would not
// give, such as one panned back or an empty one.
ChartViewport windowOf(double from, double to)
{
    ChartViewport v;
    v.setWindow(from, to);
    return v;
}

// The tolerance absorbs binary rounding, as with 1005 + 105 * 1.02 = 1112.1.
void expectWindow(const ChartViewport& v, double from, double to)
{
    EXPECT_NEAR(v.viewFrom(), from, 1e-9);
    EXPECT_NEAR(v.viewTo(), to, 1e-9);
}

TEST(ChartViewportTest, FitShowsTheSeriesAndTwoPercentAfterIt)
{
    ChartViewport v;
    EXPECT_EQ(v.viewFrom(), 0);
    EXPECT_EQ(v.viewTo(), 0);
    EXPECT_TRUE(v.fit(series(1000, 1100)));
    expectWindow(v, 1000, 1102);
    // One tick spans no time and an empty record has none at all: fit() returns false for both and
    // the previous window stays.
    EXPECT_FALSE(v.fit(ChartData(listOf<ChartTick>({{5, 1, 2}}), nullptr, nullptr)));
    EXPECT_FALSE(v.fit(ChartData()));
    expectWindow(v, 1000, 1102);
}

// The window shifts by the growth of the last tick, here 1110 - 1100 = 10, if its end had reached
// the old last tick; an end at exactly 1100 still counts. A changed first tick means another
// series, so the window is fitted afresh even when it was panned back.
TEST(ChartViewportTest, FollowMovesWithTheSeriesOnlyWhileShowingItsEnd)
{
    const ChartData old = series(1000, 1100);
    const struct {
        const char* name;
        double from, to;
        ChartData now;
        double nowFrom, nowTo;
    } cases[] = {
        {"at the end: moves by the growth", 1000, 1102, series(1000, 1110), 1010, 1112},
        {"ending on the last tick: moves", 900, 1100, series(1000, 1110), 910, 1110},
        {"panned back: stays", 900, 1050, series(1000, 1110), 900, 1050},
        {"no growth: stays", 1000, 1102, series(1000, 1100), 1000, 1102},
        {"new first tick: fitted", 900, 1050, series(1005, 1110), 1005, 1112.1},
        {"one tick: stays", 900, 1050,
         ChartData(listOf<ChartTick>({{1000, 1, 2}}), nullptr, nullptr), 900, 1050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartViewport v = windowOf(c.from, c.to);
        v.follow(old, c.now);
        expectWindow(v, c.nowFrom, c.nowTo);
    }
    // Coming from an empty record there is no old end to follow, so the first usable series is
    // fitted.
    ChartViewport first;
    first.follow(ChartData(), old);
    expectWindow(first, 1000, 1102);
}

// A step in multiplies the span by 0.8 and a step out by 1.25, while the time under the pointer
// stays put: at 275 of 550 px, 600 s becomes 480 s around 300, giving 60 to 540. The pointer's
// share of the plot is clamped to 0..1. The 7-day cap limits growth only: 6.5 days would become
// 8.125 and stops at 7, but a 10-day window is not pulled in and a step in takes it to 8.
TEST(ChartViewportTest, WheelZoomsAroundThePointer)
{
    const struct {
        const char* name;
        double from, to, x, plotLeft;
        bool zoomIn;
        double nowFrom, nowTo;
    } cases[] = {
        {"in, middle", 0, 600, 275, 0, true, 60, 540},
        {"out, middle", 0, 600, 275, 0, false, -75, 675},
        {"in, never under 60 s", 0, 70, 275, 0, true, 5, 65},
        {"left of the plot: anchored at the start", 0, 600, 30, 64, true, 0, 480},
        {"right of the plot: anchored at the end", 0, 600, 700, 0, true, 120, 600},
        {"no window: a minute around the pointer", 0, 0, 275, 0, true, -30, 30},
        {"out, capped at 7 days", 0, 6.5 * 86400, 0, 0, false, 0, 7 * 86400},
        {"out, already wider than 7 days: stays", 0, 10 * 86400, 0, 0, false, 0, 10 * 86400},
        {"in from 10 days", 0, 10 * 86400, 0, 0, true, 0, 8 * 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartViewport v = windowOf(c.from, c.to);
        v.wheel(c.x, c.plotLeft, 550, c.zoomIn);
        expectWindow(v, c.nowFrom, c.nowTo);
    }

    // Without the cap, 1000 steps of 1.25 would widen the span about 1e97 times.
    ChartViewport endless = windowOf(0, 600);
    for (int i = 0; i < 1000; ++i)
        endless.wheel(275, 0, 550, false);
    EXPECT_LE(endless.viewTo() - endless.viewFrom(), ChartViewport::kMaxSpan);
    EXPECT_TRUE(std::isfinite(endless.viewFrom()));
}

TEST(ChartViewportTest, DragPansByTheDistanceMovedAndKeepsTheSpan)
{
    ChartViewport v = windowOf(0, 600);
    v.beginDrag(QPointF(100, 50));
    EXPECT_TRUE(v.isDragging());
    // The move is 375 - 100 = 275 px of 550, so 300 of the 600 s; the change in y has no effect.
    v.dragTo(QPointF(375, 80), 550); // right by half the plot: half a span earlier
    expectWindow(v, -300, 300);
    // This lies 275 px left of the press, which puts the window half a span later than the 0 to
    // 600 it had then.
    v.dragTo(QPointF(-175, 80), 550); // measured from the press, not the last move
    expectWindow(v, 300, 900);
    v.endDrag();
    EXPECT_FALSE(v.isDragging());
    v.dragTo(QPointF(375, 80), 550); // no drag any more
    expectWindow(v, 300, 900);

    // The price strip takes 64 px of the control's width. A control narrower than that still gets
    // a width of 1, never zero or less, and a secondary series takes another 64 px: 614 - 128 =
    // 486.
    const ChartData two = series(0, 100);
    EXPECT_EQ(ChartViewport::plotWidth(614, two), 550);
    EXPECT_EQ(ChartViewport::plotWidth(10, two), 1);
    const ChartData secondary(two.ticks(), nullptr, nullptr, std::nullopt, nullptr, std::nullopt,
                              listOf<ChartPoint>({{0, 1}, {1, 1}}));
    EXPECT_EQ(ChartViewport::plotWidth(614, secondary), 486);
}

// The plot's edges count as inside, so (550, 300) has a read-out and (551, 10) has none.
TEST(ChartViewportTest, ReadoutOnlyInsideThePlotAndNotWhileDragging)
{
    const QRectF plot(0, 0, 550, 300);
    ChartViewport v;
    EXPECT_FALSE(v.readoutPoint(plot));
    const struct {
        QPointF hover;
        bool shown;
    } cases[] = {{{550, 300}, true}, {{0, 0}, true}, {{551, 10}, false}, {{10, 301}, false}};
    for (const auto& c : cases) {
        v.setHover(c.hover);
        EXPECT_EQ(v.readoutPoint(plot).has_value(), c.shown);
    }
    v.setHover(QPointF(10, 10));
    v.beginDrag(QPointF(10, 10));
    EXPECT_FALSE(v.readoutPoint(plot));
    // The hover position outlives the drag: the read-out returns without another setHover().
    v.endDrag();
    EXPECT_EQ(v.readoutPoint(plot), QPointF(10, 10));
    v.setHover(std::nullopt);
    EXPECT_FALSE(v.readoutPoint(plot));
}

// An event qualifies within 30 s or within 8 px, both inclusive, and its score must also stay
// below 40. Vertical distance adds a quarter point per pixel: at the same time, 310 - 150 = 160 px
// scores 40 and is refused, while 159 px scores 39.75 and passes.
TEST(ChartViewportTest, NearestEventIsCloseInTimeOrOnScreenWithTheLowestScore)
{
    // Window 0..550 on 550 px: x equals time; y(2.0) = 150.
    const ChartList<ChartTick> ticks = listOf<ChartTick>({{0, 1.9, 2.1}, {550, 1.9, 2.1}});
    // Time and pointer are passed separately, so they may disagree here (time 100 with x = 122),
    // which lets the limits in seconds and in pixels be tested apart.
    const struct {
        const char* name;
        std::vector<ChartEvent> events;
        double time;
        QPointF pointer;
        int picked; // index, or -1
    } cases[] = {
        {"on the marker", {{100, 2, ChartEventKind::Placed, {}}}, 100, {100, 150}, 0},
        {"31 s and 9 px away", {{131, 2, ChartEventKind::Placed, {}}}, 100, {122, 150}, -1},
        {"30 s and 9 px away", {{130, 2, ChartEventKind::Placed, {}}}, 100, {121, 150}, 0},
        {"31 s and 8 px away", {{131, 2, ChartEventKind::Placed, {}}}, 100, {123, 150}, 0},
        {"score of 40 is too much", {{100, 2, ChartEventKind::Placed, {}}}, 100, {100, 310}, -1},
        {"score just under 40", {{100, 2, ChartEventKind::Placed, {}}}, 100, {100, 309}, 0},
        {"the lowest score wins",
         {{90, 2, ChartEventKind::Placed, {}}, {104, 2, ChartEventKind::Filled, {}}},
         100,
         {100, 150},
         1},
        {"of equal scores the earlier stays",
         {{96, 2, ChartEventKind::Placed, {}}, {104, 2, ChartEventKind::Filled, {}}},
         100,
         {100, 150},
         0},
        {"outside the window still counts",
         {{-10, 2, ChartEventKind::Placed, {}}},
         -5,
         {-5, 150},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartData data(ticks, listOf(c.events), nullptr);
        const ChartLayout layout(data, kSize, 0, 550);
        // The pointer heights in the table rely on this value, so a different layout ends the test
        // here instead of failing case by case.
        ASSERT_NEAR(layout.y(2), 150, 1e-9);
        const ChartEvent* e = ChartViewport::nearestEvent(data, c.time, c.pointer, layout);
        // Addresses are compared: the result points into the record's own event list, so it is
        // valid only as long as that list lives.
        EXPECT_EQ(e, c.picked < 0 ? nullptr : &(*data.events())[c.picked]);
    }
}

TEST(ChartViewportTest, TooltipTextsAndPlace)
{
    // The event times lie before the first tick, between the two ticks and after the last one, to
    // cover each way of finding the prices.
    const ChartData data(listOf<ChartTick>({{1000, 1.9, 2.1}, {1100, 1.95, 2.05}}),
                         listOf<ChartEvent>({{900, 2.005, ChartEventKind::Filled, u"Back"_s},
                                             {1050, 2, ChartEventKind::Placed, u""_s},
                                             {1101, 2, ChartEventKind::Placed, u"Lay"_s}}),
                         nullptr, 1000);
    const std::vector<ChartEvent>& e = *data.events();
    // The quoted prices come from the first tick at or after the event, here the one at 1000. The
    // double nearest to 2.005 is slightly below it, so plain two-digit formatting would give 2.00;
    // the expected 2.01 needs rounding that allows for this. The time counts from 1000, with a
    // real minus sign before it.
    EXPECT_EQ(ChartViewport::tooltipLines(e[0], data),
              (QStringList{u"Back"_s, u"Price 2.01"_s, u"BACK 1.90 \u00B7 LAY 2.10"_s,
                           u"\u22121'40''"_s}));
    EXPECT_EQ(ChartViewport::tooltipLines(e[1], data),
              (QStringList{u""_s, u"Price 2.00"_s, u"BACK 1.95 \u00B7 LAY 2.05"_s, u"0'50''"_s}));
    // No tick follows 1101, so the price line is empty but keeps its place, and the list still has
    // four entries.
    EXPECT_EQ(ChartViewport::tooltipLines(e[2], data),
              (QStringList{u"Lay"_s, u"Price 2.00"_s, QString(), u"1'41''"_s}));

    // The box starts 14 px from the pointer and is 100 px wide for the 80 passed in. From x = 436
    // it ends at 436 + 14 + 100 = 550 and fits; from 437 it would end at 551, so it flips to 437 -
    // 14 - 100 = 323. At the bottom its top is limited to 300 - 4 - 74 = 222.
    const QRectF plot(0, 0, 550, 300);
    const struct {
        const char* name;
        QPointF pointer;
        QRectF box;
    } cases[] = {
        {"right of and below the pointer", {100, 100}, {114, 114, 100, 74}},
        {"fits up to the right edge", {436, 100}, {450, 114, 100, 74}},
        {"flips left near the right edge", {437, 100}, {323, 114, 100, 74}},
        {"lifted to end 4 px above the bottom", {100, 280}, {114, 222, 100, 74}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartViewport::tooltipBox(c.pointer, 80, plot), c.box);
    }
}

} // namespace
} // namespace vexlane
