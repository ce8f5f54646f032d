// Where the chart draws what: when it draws at all, its scales, grids and labels, the series
// split into joined runs, bands, markers, value tags and the legend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "themes/chart/ChartLayout.h"

#include "ChartLists.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

using test::kNaN;
using test::kSize;
using test::listOf;

// Feeds hand-made ticks, points, bands and events to ChartLayout and checks the pixels, texts and
// runs it works out from the data, the size and the time window. The numbers are chosen so that
// they can be followed by hand: the shared size gives a plot of 550 by 300 pixels, and many
// windows last 550 s, so that x equals time. The static functions are tested alone first where
// possible, and later tests build on their ranges and steps. Pixel y grows downwards, so a higher
// price has a smaller y.
ChartData ticksOnly(std::vector<ChartTick> ticks, std::optional<qint64> kickoff = std::nullopt)
{
    return ChartData(listOf(std::move(ticks)), nullptr, nullptr, kickoff);
}

// The smallest series that is drawn. Its points are 30 s apart, the longest gap still joined, and
// its span of 0.05 gives the 0.004 of padding used in the secondary scale's numbers.
ChartList<ChartPoint> twoPoints()
{
    return listOf<ChartPoint>({{0, 0.5}, {30, 0.55}});
}

// Gives one inner vector per figure, so the outer size is the number of separate runs.
std::vector<std::vector<QPointF>> points(const std::vector<QPolygonF>& figures)
{
    std::vector<std::vector<QPointF>> out;
    for (const QPolygonF& f : figures)
        out.emplace_back(f.begin(), f.end());
    return out;
}

TEST(ChartLayoutTest, DrawsOnlyTheBackgroundWithoutEnoughDataRoomOrWindow)
{
    const ChartData two = ticksOnly({{0, 2, 3}, {100, 2, 3}});
    const ChartData secondary(two.ticks(), nullptr, nullptr, std::nullopt, nullptr, std::nullopt,
                              twoPoints());
    // Sizes come in pairs on either side of a limit: 84 and 85 px wide, 46 and 47 px high. A
    // secondary series moves the width limit from 85 to 149, by the 64 px its scale takes. The
    // window must run forwards and have a width, and NaN fails that too.
    const struct {
        const char* name;
        ChartData data;
        QSizeF size;
        double from, to;
        bool drawable;
    } cases[] = {
        {"two ticks", two, kSize, 0, 100, true},
        {"no ticks", ChartData(), kSize, 0, 100, false},
        {"one tick", ticksOnly({{0, 2, 3}}), kSize, 0, 100, false},
        {"84 px wide", two, {84, 326}, 0, 100, false},
        {"85 px wide", two, {85, 326}, 0, 100, true},
        {"46 px high", two, {614, 46}, 0, 100, false},
        {"47 px high", two, {614, 47}, 0, 100, true},
        {"secondary, 148 px wide", secondary, {148, 326}, 0, 100, false},
        {"secondary, 149 px wide", secondary, {149, 326}, 0, 100, true},
        {"window of no width", two, kSize, 50, 50, false},
        {"window backwards", two, kSize, 100, 0, false},
        {"window of NaN", two, kSize, kNaN, 100, false},
        {"price range overflowing", ticksOnly({{0, 1e308, 3}, {100, -1e308, 3}}), kSize, 0, 100,
         true}, // a negative price is no price
        {"price range of infinite width",
         ticksOnly({{0, std::numeric_limits<double>::max(), 3}, {100, 3, 3}}), kSize, 0, 100,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the last case the range is finite before padding, but adding 8 % to the largest
        // double overflows to infinity, which leaves no usable scale.
        EXPECT_EQ(ChartLayout(c.data, c.size, c.from, c.to).isDrawable(), c.drawable);
    }
}

TEST(ChartLayoutTest, PlotLeavesStripsForTheScales)
{
    const ChartData two = ticksOnly({{0, 2, 3}, {100, 2, 3}});
    EXPECT_EQ(ChartLayout(two, kSize, 0, 100).plot(), QRectF(0, 0, 550, 300));
    const ChartData secondary(two.ticks(), nullptr, nullptr, std::nullopt, nullptr, std::nullopt,
                              twoPoints());
    // The left scale takes its 64 px from the plot: 550 - 64 = 486. The height is unaffected.
    EXPECT_EQ(ChartLayout(secondary, kSize, 0, 100).plot(), QRectF(64, 0, 486, 300));
    // A secondary series of one point is not drawn and takes no strip.
    const ChartData onePoint(two.ticks(), nullptr, nullptr, std::nullopt, nullptr, std::nullopt,
                             listOf<ChartPoint>({{0, 1}}));
    EXPECT_EQ(ChartLayout::leftAxis(onePoint), 0);
}

TEST(ChartLayoutTest, PriceRange)
{
    // The padding is 8 % of the span on each side: 1.5 to 1.62 spans 0.12, so 0.0096 is added at
    // both ends. A lone price of 2 has no span and gets 0.005 each way, which keeps the scale from
    // having zero height. Prices that are zero, negative, NaN or infinite do not count.
    const struct {
        const char* name;
        std::vector<ChartTick> ticks;
        std::vector<ChartPoint> line;
        double min, max;
    } cases[] = {
        {"no positive price", {{0, 0, -1}, {10, 0, 0}}, {}, 0, 1},
        {"one price", {{0, 2, 0}, {10, 0, 0}}, {}, 1.995, 2.005},
        {"lay zero counts only the back", {{0, 1.5, 0}, {10, 1.6, 1.62}}, {}, 1.4904, 1.6296},
        {"wide range pads 8 %", {{0, 1, 2}, {10, 1.5, 2}}, {}, 0.92, 2.08},
        {"NaN and infinity ignored", {{0, kNaN, 2}, {10, INFINITY, 0}}, {}, 1.995, 2.005},
        {"ticks outside the window ignored",
         {{-1, 9, 9}, {0, 2, 0}, {10, 2, 0}, {11, 9, 9}},
         {},
         1.995,
         2.005},
        {"the extra line counts", {{0, 2, 0}, {10, 2, 0}}, {{5, 3}, {6, 0}}, 1.92, 3.08},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list of line points in the table means no line at all, so null is passed.
        const ChartData data(listOf(c.ticks), nullptr, nullptr, std::nullopt,
                             c.line.empty() ? nullptr : listOf(c.line));
        // Both ends of the window count: the ticks at 0 and 10 are used, those at -1 and 11 are
        // not.
        const ChartRange r = ChartLayout::priceRange(data, 0, 10);
        EXPECT_NEAR(r.min, c.min, 1e-12);
        EXPECT_NEAR(r.max, c.max, 1e-12);
    }
}

TEST(ChartLayoutTest, SecondaryRangeIncludesTheReference)
{
    // Only the first point counts for the window 0 to 10: the second has no positive value and the
    // third lies at 20. What remains is 0.55, widened to 0.5 when that is the reference.
    const auto points = listOf<ChartPoint>({{0, 0.55}, {5, 0}, {20, 9}});
    const struct {
        const char* name;
        std::optional<double> reference;
        double min, max;
    } cases[] = {
        // pad = max(0.05 * 0.08, 0.55 * 0.0001) = 0.004
        {"with reference", 0.5, 0.496, 0.554},
        // pad = max(0, 0.55 * 0.0001) = 0.000055
        {"without", std::nullopt, 0.549945, 0.550055},
        {"reference zero is none", 0.0, 0.549945, 0.550055},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartRange r = ChartLayout::secondaryRange(points, c.reference, 0, 10);
        EXPECT_NEAR(r.min, c.min, 1e-12);
        EXPECT_NEAR(r.max, c.max, 1e-12);
    }
    // With no series there is nothing to measure, and 0 to 1 stands in so that the scale still has
    // a height.
    EXPECT_EQ(ChartLayout::secondaryRange(nullptr, std::nullopt, 0, 10), (ChartRange{0, 1}));
}

TEST(ChartLayoutTest, Steps)
{
    // Steps are 1, 2 or 5 times a power of ten, and the choice changes at 1.5, 3 and 7: 0.0149
    // gives 0.01, 0.0151 gives 0.02, 0.031 gives 0.05 and 0.071 gives 0.1. The result can thus be
    // smaller than the input, as 250 gives 200. Zero, negative and NaN fall back to 0.01, and
    // 0.0002 is raised to 0.001.
    const struct {
        double x, step;
    } nice[] = {{0, 0.01},      {-3, 0.01},     {kNaN, 0.01},  {0.0002, 0.001}, {0.012, 0.01},
                {0.0149, 0.01}, {0.0151, 0.02}, {0.029, 0.02}, {0.031, 0.05},   {0.069, 0.05},
                {0.071, 0.1},   {4.2, 5},       {250, 200}};
    for (const auto& c : nice) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(ChartLayout::niceStep(c.x), c.step, 1e-12);
    }
    // Time steps round up, unlike the price steps: a value equal to a step keeps it, one second
    // more takes the next. A week is the largest, so 1e9 gets it as well, and a very long window
    // has to be limited by the number of lines instead.
    const struct {
        double x, step;
    } time[] = {{1, 15},         {15, 15},         {16, 30},         {61, 120},
                {360, 600},      {3600, 3600},     {3601, 7200},     {7200, 7200},
                {7201, 14400},   {14401, 21600},   {21601, 43200},   {43201, 86400},
                {86401, 172800}, {172800, 172800}, {172801, 604800}, {1e9, 604800}};
    for (const auto& c : time) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(ChartLayout::timeStep(c.x), c.step);
    }

    // 30 minutes over 550 px: 1800 / 5 = 360, so 600 s; 300 px high: 6.25 divisions.
    const ChartLayout layout(ticksOnly({{0, 1, 2}, {1800, 1.5, 2}}), kSize, 0, 1800);
    EXPECT_EQ(layout.timeStep(), 600);
    EXPECT_NEAR(layout.priceStep(), 0.2, 1e-12); // (2.08 - 0.92) / 6.25 = 0.1856
}

TEST(ChartLayoutTest, ALongWindowIsLabelledAcrossTheWholeAxis)
{
    // Thirty days of data fitted on a plot 550 pixels wide.
    constexpr qint64 day = 86400;
    // Five divisions of 30 days ask for 518400 s, which rounds up to the largest step, a week.
    // That gives about five lines.
    const ChartData data = ticksOnly({{0, 1, 2}, {15 * day, 1.5, 2}, {30 * day, 2, 2}});
    const ChartLayout layout(data, kSize, 0, 30 * day);
    ASSERT_TRUE(layout.isDrawable());
    ASSERT_EQ(layout.plot().width(), 550);
    const std::vector<ChartGridLine> grid = layout.timeGrid();
    ASSERT_GE(grid.size(), 3u);
    // No more than about one line per 110 px, and none farther than one step from either end.
    EXPECT_LE(grid.size(), 6u);
    // Together with the check on the last line this shows that the labels reach both ends and do
    // not stop part of the way along.
    EXPECT_LT(grid.front().value - 0, layout.timeStep());
    EXPECT_LT(30 * day - grid.back().value, layout.timeStep());
    for (const ChartGridLine& line : grid) {
        EXPECT_GE(line.position, layout.plot().left());
        EXPECT_LE(line.position, layout.plot().right());
    }
}

TEST(ChartLayoutTest, LabelTexts)
{
    const std::optional<qint64> ko = 1000;
    // With kick-off at 1000, 1125 is 125 s later, or 2'05''. Whole minutes drop their seconds, and
    // minutes run on past the hour, so 4600 is 60'. Halves round to the even second: 0.5 s becomes
    // 0 and 1.5 s becomes 2. A time that rounds to zero loses its minus sign, as 999.5 does.
    const struct {
        double t;
        QString text;
    } elapsed[] = {
        {1125, u"2'05''"_s},   {940, u"\u22121'"_s},     {1000, u"0'"_s},
        {1090, u"1'30''"_s},   {970, u"\u22120'30''"_s}, {1000.5, u"0'"_s},
        {1001.5, u"0'02''"_s}, {999.5, u"0'"_s},         {4600, u"60'"_s},
    };
    for (const auto& c : elapsed) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(ChartLayout::elapsed(c.t, ko), c.text);
    }

    // The double nearest to 1.005 lies slightly below it, so formatting it directly to two places
    // would give 1.00.
    EXPECT_EQ(ChartLayout::priceText(1.005), u"1.01"_s); // half away from zero
    EXPECT_EQ(ChartLayout::pointerPriceText(1.0005), u"1.001"_s);
    // The step sets the decimals: none at 1, one at 0.1 or 0.99, two at 0.01. Labels next to each
    // other therefore stay distinct without needless digits.
    const struct {
        double value, step;
        QString text;
    } secondary[] = {{1234.5, 1, u"1235"_s},
                     {12.34, 0.1, u"12.3"_s},
                     {12.34, 0.99, u"12.3"_s},
                     {0.556, 0.01, u"0.56"_s}};
    for (const auto& c : secondary)
        EXPECT_EQ(ChartLayout::secondaryText(c.value, c.step), c.text);

    EXPECT_EQ(ChartLayout::deviation(0.55, 0.5), u"+10.00%"_s);
    EXPECT_EQ(ChartLayout::deviation(0.45, 0.5), u"\u221210.00%"_s);
    // A deviation of 0.00002 % rounds to zero and is shown without a sign, from either side.
    // Without a reference the text is empty.
    EXPECT_EQ(ChartLayout::deviation(0.5000001, 0.5), u"0.00%"_s);
    EXPECT_EQ(ChartLayout::deviation(0.4999999, 0.5), u"0.00%"_s);
    EXPECT_EQ(ChartLayout::deviation(0.55, std::nullopt), QString());
    // The spread is lay minus back, here in hundredths: 0.52 - 0.50 is 2 ticks. It turns negative
    // when the lay is below the back, and is then written with a plain hyphen, not the minus sign
    // of the deviation.
    EXPECT_EQ(ChartLayout::spreadText(0.50, 0.52), u"Spread 2 ticks"_s);
    EXPECT_EQ(ChartLayout::spreadText(2.0, 1.98), u"Spread -2 ticks"_s);
}

TEST(ChartLayoutTest, ClockLabelsWithoutKickoffAreLocalTime)
{
    // The time zone belongs to the whole process, so the old value is kept to be put back at the
    // end.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Etc/GMT-2"); // two hours east of UTC
    // Makes the C library read the changed variable; without it local time could still follow the
    // old zone.
    tzset();
    // 3723.9 s after the epoch is 01:02:03 UTC, two hours later in this zone. The fraction is cut
    // off, not rounded up to 04.
    EXPECT_EQ(ChartLayout::elapsed(3723.9, std::nullopt), u"03:02:03"_s);

    // Grid on whole multiples of the step since the epoch: 30 minutes over 550 px, 600 s.
    const ChartLayout layout(ticksOnly({{0, 1, 2}, {100000, 1, 2}}), kSize, 1000, 2800);
    const std::vector<ChartGridLine> grid = layout.timeGrid();
    ASSERT_EQ(grid.size(), 3u);
    // The lines fall at 1200, 1800 and 2400, the multiples of 600 inside 1000 to 2800. 1200 s is
    // 00:20 UTC and so 02:20 here.
    EXPECT_EQ(grid[0].value, 1200);
    EXPECT_EQ(grid[0].label, u"02:20:00"_s);
    EXPECT_EQ(grid[2].value, 2400);
    // A null value means the variable was not set before, which is different from set but empty,
    // so it has to be removed again.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(ChartLayoutTest, TimeGridStaysOnWholeStepsFromKickoff)
{
    // 1500 s over 550 px: 1500 / 5 = 300 s.
    const ChartData data = ticksOnly({{0, 1, 2}, {5000, 1, 2}}, 1000);
    // The lines are counted from kick-off at 1000, not from the epoch, where multiples of 300
    // would give 900 and 1200. Going back one step gives 700, and the last one before 2150 is
    // 1900.
    const ChartLayout layout(data, kSize, 650, 2150);
    ASSERT_EQ(layout.timeStep(), 300);
    const std::vector<ChartGridLine> grid = layout.timeGrid();
    const double values[] = {700, 1000, 1300, 1600, 1900};
    const QString labels[] = {u"\u22125'"_s, u"0'"_s, u"5'"_s, u"10'"_s, u"15'"_s};
    ASSERT_EQ(grid.size(), std::size(values));
    for (size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i].value, values[i]);
        EXPECT_EQ(grid[i].label, labels[i]);
        // Position is the share of the window that has passed, times the width: 700 is 50 s into
        // 1500 s, about 18.3 px.
        EXPECT_NEAR(grid[i].position, (values[i] - 650) / 1500 * 550, 1e-9);
    }
    // Kick-off lies 350 s into the window, at about 128.3 px. The value is optional, so it may be
    // read like this only because the data has a kick-off inside the window.
    EXPECT_NEAR(*layout.kickoffX(), 350.0 / 1500 * 550, 1e-9);
}

TEST(ChartLayoutTest, PriceGridOnWholeSteps)
{
    // Range 0.92..2.08, step 0.2: lines at 1.0, 1.2, ... 2.0.
    const ChartLayout layout(ticksOnly({{0, 1, 2}, {1800, 1.5, 2}}), kSize, 0, 1800);
    const std::vector<ChartGridLine> grid = layout.priceGrid();
    ASSERT_EQ(grid.size(), 6u);
    EXPECT_EQ(grid.front().label, u"1.00"_s);
    EXPECT_EQ(grid.back().label, u"2.00"_s);
    // 1.00 lies 0.08 above the lower end of a range of 1.16, so it is about 20.7 px up from the
    // bottom at 300.
    EXPECT_NEAR(grid.front().position, 300 - (1 - 0.92) / 1.16 * 300, 1e-9);
}

TEST(ChartLayoutTest, GridsNeverExceedTheirCap)
{
    // Prices so large that adding a step no longer changes them, and a window of centuries.
    for (double price : {1e14, 3e15, 1e16}) {
        SCOPED_TRACE(price);
        // At 1e16 neighbouring doubles are 2 apart, so adding a small step gives the same number
        // again, and a loop that waits to pass the upper end would not finish.
        const ChartData data = ticksOnly({{0, price, 0}, {10, price, 0}});
        EXPECT_LE(ChartLayout(data, kSize, 0, 10).priceGrid().size(),
                  size_t(ChartLayout::kMaxGridLines));
    }
    // Weekly lines over 1e12 s would number more than 1.6 million. The cap is reached exactly
    // here, where the price grids above only have to stay within it.
    const ChartLayout wide(ticksOnly({{0, 1, 2}, {10, 1, 2}}), kSize, 0, 1e12);
    EXPECT_EQ(wide.timeGrid().size(), size_t(ChartLayout::kMaxGridLines));
}

TEST(ChartLayoutTest, SeriesSplitAtGapsMissingPricesAndFarOutsideTheWindow)
{
    // Window 0..550 on 550 px: x equals time.
    const ChartData data = ticksOnly({
        {-70, 2, 2}, // more than 60 s before the window: left out
        {-50, 2, 2}, // starts the first run
        {-25, 2, 0}, // no lay
        {0, 2, 2},
        {30, 2, 2}, // 30 s after the previous: joined
        {61, 2, 2}, // 31 s: a new run
        {90, kNaN, 2},
        {120, 2, 2},
        {610, 2, 2}, // within 60 s after the window
        {611, 2, 2}, // beyond
    });
    const ChartLayout layout(data, kSize, 0, 550);
    // Reduces the figures to their x values, which here are the ticks' times, so runs can be
    // compared as plain lists of seconds.
    const auto xs = [](const std::vector<QPolygonF>& figures) {
        std::vector<std::vector<double>> out;
        for (const QPolygonF& f : figures) {
            out.emplace_back();
            for (const QPointF& p : f)
                out.back().push_back(p.x());
        }
        return out;
    };
    using Runs = std::vector<std::vector<double>>;
    // Back and lay are split separately. The NaN back at 90 leaves 61 and 120 without a neighbour
    // within 30 s, so each stands alone, while the lay has a price at 90 and joins all three. A
    // run of one point is kept.
    EXPECT_EQ(xs(layout.backFigures()), (Runs{{-50, -25, 0, 30}, {61}, {120}, {610}}));
    EXPECT_EQ(xs(layout.layFigures()), (Runs{{-50}, {0, 30}, {61, 90, 120}, {610}}));
    // y maps the price: 2 with range 1.995..2.005 lies in the middle.
    EXPECT_NEAR(layout.backFigures()[0][0].y(), 150, 1e-9);
}

TEST(ChartLayoutTest, DenseSeriesKeepTheFirstLowestHighestAndLastOfEveryPixelColumn)
{
    // 100 s per pixel: ticks 0..99 fall into the first column, 100..149 into the second.
    std::vector<ChartTick> ticks;
    // Every back price is 2.0 except for a low at 30 and a high at 70 in the first column and a
    // low at 120 in the second. The lay stays flat at 2.0.
    for (qint64 t = 0; t < 150; ++t)
        ticks.push_back({t, t == 30 ? 1.0 : t == 70 ? 3.0 : t == 120 ? 1.5 : 2.0, 2.0});
    // Far more than 30 s after 149, so it forms the second figure on its own.
    ticks.push_back({55000, 2, 2});
    const ChartLayout layout(ticksOnly(ticks), kSize, 0, 55000);
    const std::vector<QPolygonF> back = layout.backFigures();
    ASSERT_EQ(back.size(), 2u);
    std::vector<QPointF> expected;
    // Of 150 ticks seven remain, in time order. The second column gives only three, because its
    // highest price is already reached by its first tick at 100.
    for (qint64 t : {0, 30, 70, 99, 100, 120, 149})
        expected.emplace_back(layout.x(double(t)), layout.y(ticks[size_t(t)].back));
    EXPECT_EQ(std::vector<QPointF>(back[0].begin(), back[0].end()), expected);
    // A flat column keeps only its ends.
    EXPECT_EQ(layout.layFigures()[0].size(), 4);
}

TEST(ChartLayoutTest, ExtraAndSecondarySeriesNeedTwoPoints)
{
    const ChartData two = ticksOnly({{0, 2, 3}, {100, 2, 3}});
    // The extra line shares the price scale, while the secondary series has its own, so 0.5 can be
    // drawn beside prices of 2 and 3.
    const ChartData with(two.ticks(), nullptr, nullptr, std::nullopt,
                         listOf<ChartPoint>({{0, 2.5}, {10, 2.6}}), std::nullopt, twoPoints());
    const ChartLayout layout(with, kSize, 0, 100);
    EXPECT_EQ(points(layout.lineFigures()).size(), 1u);
    ASSERT_EQ(layout.secondaryFigures().size(), 1u);
    // The secondary series spans its own scale: 0.5..0.55 padded by 0.004.
    EXPECT_NEAR(layout.secondaryFigures()[0][0].y(), 300 - 0.004 / 0.058 * 300, 1e-9);

    const ChartData single(two.ticks(), nullptr, nullptr, std::nullopt,
                           listOf<ChartPoint>({{0, 2.5}}), std::nullopt,
                           listOf<ChartPoint>({{0, 2.5}}));
    const ChartLayout none(single, kSize, 0, 100);
    EXPECT_TRUE(none.lineFigures().empty());
    EXPECT_TRUE(none.secondaryFigures().empty());
    // A single point draws no series, so its scale must go as well; otherwise labels would stand
    // there for nothing.
    EXPECT_TRUE(none.secondaryGrid().empty());
}

TEST(ChartLayoutTest, BandsAreClippedAndAtLeastTwoPixelsWide)
{
    const ChartData data(listOf<ChartTick>({{0, 2, 3}, {550, 2, 3}}), nullptr,
                         listOf<ChartBand>({
                             {100, 101}, // 1 px
                             {-50, 20},  // starts before the window
                             {600, 700}, // wholly after it
                             {300, 200}, // ends before it starts
                             {500, 900}, // runs past the end
                         }));
    const ChartLayout layout(data, kSize, 0, 550);
    // One second is one pixel. The 1 px band grows to the right to 2 px so that it stays visible,
    // the two that cross an edge are cut there, and the late and the backward one are gone. Every
    // band has the full height of the plot.
    const std::vector<QRectF> expected = {{100, 0, 2, 300}, {0, 0, 20, 300}, {500, 0, 50, 300}};
    EXPECT_EQ(layout.bands(), expected);
}

TEST(ChartLayoutTest, MarkersInsideTheWindowAndRingsForFills)
{
    // The prices lie evenly around 2, so whatever the padding, 2 is drawn at half height, y = 150.
    const ChartData data(listOf<ChartTick>({{0, 1.9, 2.1}, {550, 1.9, 2.1}}),
                         listOf<ChartEvent>({
                             {100, 2, ChartEventKind::Filled, {}},
                             {200, 2, ChartEventKind::Placed, {}},
                             {551, 2, ChartEventKind::Rejected, {}},
                             {300, kNaN, ChartEventKind::Cancelled, {}},
                         }),
                         nullptr);
    const ChartLayout layout(data, kSize, 0, 550);
    const std::vector<ChartMarker> markers = layout.markers();
    // The event at 551 is one second too late and gets no allowance, unlike the series, which run
    // on for 60 s outside the window. The one with a NaN price has no height to be drawn at.
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].centre, QPointF(100, 150));
    EXPECT_TRUE(markers[0].ring);
    EXPECT_EQ(markers[1].kind, ChartEventKind::Placed);
    EXPECT_FALSE(markers[1].ring);
}

TEST(ChartLayoutTest, LastValueTagsKeepTheirDistance)
{
    // Range 1.40..1.62 padded by 0.0176 on 300 px: about 1110 px per unit.
    const struct {
        const char* name;
        ChartTick last;
        std::vector<QString> texts;
        double gap; // back tag below the lay tag by this much
    } cases[] = {
        {"far apart", {50, 1.40, 1.62}, {u"1.62"_s, u"1.40"_s}, 0.22 / 0.2552 * 300},
        {"close: pushed 19 px apart", {50, 1.50, 1.51}, {u"1.51"_s, u"1.50"_s}, 19},
        {"no lay: back alone", {50, 1.50, 0}, {u"1.50"_s}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tick at 200 lies after the window, so it is neither the last value nor part of the
        // price range.
        const ChartData data = ticksOnly({{0, 1.40, 1.62}, c.last, {200, 1, 1}});
        const ChartLayout layout(data, kSize, 0, 100);
        const std::vector<ChartTag> tags = layout.lastValueTags();
        ASSERT_EQ(tags.size(), c.texts.size());
        for (size_t i = 0; i < tags.size(); ++i)
            EXPECT_EQ(tags[i].text, c.texts[i]);
        if (tags.size() == 2) {
            // The lay comes first in the list.
            EXPECT_EQ(tags[0].brush, ChartBrush::Lay);
            EXPECT_NEAR(tags[1].y - tags[0].y, c.gap, 1e-9);
            // Centred on the prices' middle.
            const double middle = (layout.y(c.last.back) + layout.y(c.last.lay)) / 2;
            // Both tags give way by the same amount, so neither price is favoured when they are
            // pushed apart.
            EXPECT_NEAR((tags[0].y + tags[1].y) / 2, middle, 1e-9);
        }
    }
}

// The tags are drawn over the price labels: a label they would cover, even in part, is left
// out, one that only touches a tag's edge stays.
TEST(ChartLayoutTest, PriceLabelsUnderAValueTagAreLeftOut)
{
    // 1.50 and 1.56 are about 70 px apart, so the tags are not pushed and the 14 px probed beyond
    // each edge are free of the other tag.
    const ChartData data = ticksOnly({{0, 1.40, 1.62}, {50, 1.50, 1.56}, {200, 1, 1}});
    const ChartLayout layout(data, kSize, 0, 100);
    const std::vector<ChartTag> tags = layout.lastValueTags();
    ASSERT_EQ(tags.size(), 2u);
    const double half = ChartLayout::kTagHeight / 2;
    for (const ChartTag& tag : tags) {
        SCOPED_TRACE(tag.text.toStdString());
        // The arguments are the top and bottom of a label, here 14 px high. It is covered as soon
        // as the two spans overlap, and sharing an edge does not count as overlap.
        EXPECT_FALSE(layout.clearOfValueTags(tag.y - 7, tag.y + 7));      // under it
        EXPECT_FALSE(layout.clearOfValueTags(tag.y + half - 3, tag.y + half + 11)); // half
        EXPECT_FALSE(layout.clearOfValueTags(tag.y - half - 11, tag.y - half + 3));
        EXPECT_TRUE(layout.clearOfValueTags(tag.y + half, tag.y + half + 14)); // touching
        EXPECT_TRUE(layout.clearOfValueTags(tag.y - half - 14, tag.y - half));
    }
    // Without ticks there are no tags, so every label stands.
    const ChartLayout empty(ticksOnly({}), kSize, 0, 100);
    EXPECT_TRUE(empty.clearOfValueTags(0, 300));
}

TEST(ChartLayoutTest, SecondaryTagShowsTheDeviationFromTheReference)
{
    const ChartList<ChartTick> ticks = listOf<ChartTick>({{0, 2, 3}, {100, 2, 3}});
    const struct {
        double last;
        std::optional<double> reference;
        QString text, second;
    } cases[] = {{0.55, 0.5, u"0.55"_s, u"+10.00%"_s},
                 {0.45, 0.5, u"0.45"_s, u"\u221210.00%"_s},
                 {0.45, std::nullopt, u"0.45"_s, QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        // The last point has the value 0, which is no value, so the tag has to stay with the one
        // at 50.
        const ChartData data(ticks, nullptr, nullptr, std::nullopt, nullptr, std::nullopt,
                             listOf<ChartPoint>({{0, 0.5}, {50, c.last}, {60, 0}}), std::nullopt,
                             c.reference);
        const ChartLayout layout(data, kSize, 0, 100);
        const std::optional<ChartLeftTag> tag = layout.secondaryTag();
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->text, c.text);
        EXPECT_EQ(tag->second, c.second);
        // The tag is placed by the secondary scale through y2; the price scale would put it
        // elsewhere.
        EXPECT_NEAR(tag->y, layout.y2(c.last), 1e-9);
        // A scale label the tag would cover, even in part, is left out: the tag runs from
        // 9 above its value down over one line or two.
        const double top = tag->y - ChartLayout::kTagHeight / 2;
        // Only a tag with a deviation has a second line, so its lower edge depends on whether
        // there is a reference.
        const double bottom = top + (c.second.isEmpty() ? ChartLayout::kTagHeight
                                                        : ChartLayout::kTwoLineTagHeight);
        EXPECT_FALSE(layout.clearOfSecondaryTag(top - 10, top + 4));
        EXPECT_FALSE(layout.clearOfSecondaryTag(bottom - 4, bottom + 10));
        EXPECT_TRUE(layout.clearOfSecondaryTag(top - 14, top));
        EXPECT_TRUE(layout.clearOfSecondaryTag(bottom, bottom + 14));
    }
    // Without a secondary series there is no tag to keep clear of.
    EXPECT_TRUE(ChartLayout(ticksOnly({{0, 2, 3}, {100, 2, 3}}), kSize, 0, 100)
                    .clearOfSecondaryTag(0, 300));
}

TEST(ChartLayoutTest, LegendItemsFollowEachOther)
{
    // A made-up font of 10 px per character lets every position be worked out by hand; four
    // letters are 40 px.
    const auto width = [](const QString& s) { return 10.0 * s.size(); };
    const ChartList<ChartTick> ticks = listOf<ChartTick>({{0, 0.50, 0.52}, {100, 0.50, 0.52}});
    const ChartData all(ticks, nullptr, nullptr, std::nullopt,
                        listOf<ChartPoint>({{0, 0.51}, {100, 0.51}}), std::nullopt, twoPoints(),
                        u"PROB"_s);
    const ChartLegend legend = ChartLayout(all, kSize, 0, 100).legend(width);
    ASSERT_EQ(legend.items.size(), 4u);
    // The first three offsets, 10, 80 and 140 from the plot's left edge at 64, are fixed. After
    // them each item starts where the previous one ends: 18 before the text, 40 for "LINE" and a
    // gap of 16. The extra line was given no label and falls back to "LINE".
    const double xs[] = {64 + 10, 64 + 80, 64 + 140, 64 + 140 + 18 + 40 + 16};
    const QString labels[] = {u"BACK"_s, u"LAY"_s, u"LINE"_s, u"PROB"_s};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(legend.items[i].x, xs[i]);
        EXPECT_EQ(legend.items[i].label, labels[i]);
    }
    EXPECT_EQ(legend.items[3].brush, ChartBrush::Secondary);
    EXPECT_EQ(legend.spread, u"Spread 2 ticks"_s);
    // The spread follows the last item by the same rule, so a longer label moves it to the right.
    EXPECT_EQ(legend.spreadX, xs[3] + 18 + 40 + 16);

    const ChartLegend plain =
        ChartLayout(ChartData(ticks, nullptr, nullptr), kSize, 0, 100).legend(width);
    EXPECT_EQ(plain.items.size(), 2u);
    // Without a line and a secondary series there is no left scale, and the spread takes the third
    // place, at 140.
    EXPECT_EQ(plain.spreadX, 140);
    // A window past every tick shows no spread.
    EXPECT_FALSE(
        ChartLayout(ChartData(ticks, nullptr, nullptr), kSize, 200, 300).legend(width).spread);
}

} // namespace
} // namespace vexlane
