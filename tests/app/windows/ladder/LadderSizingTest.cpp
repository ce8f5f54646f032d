// The ladder window's width: fitted to the columns of the tab it follows, from the remembered
// width of one column, capped by the screen; and when its sizes are remembered.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "app/settings/AppSettings.h"
#include "app/windows/ladder/LadderSizing.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using test::kNaN;
// The largest finite double stands for "no screen cap": any real window width lies below it, and
// maxOpenWidth returns exactly this value when there is no work area.
constexpr double kUnlimited = std::numeric_limits<double>::max();

// The two stored sizes differ in kind: the width is that of one column, the height that of the
// whole window. Both go in unchecked, so a case can store NaN or a negative number.
AppSettings storedSizing(double columnWidth, double height)
{
    AppSettings settings;
    settings.ladderWidth = columnWidth;
    settings.ladderHeight = height;
    return settings;
}

// One window opening: the stored sizes, the runner count and the screen cap go in, and width and
// openHeight must come out. The width is the column width times the runners, held between one and
// four columns, then fitted to the cap and the minimum size.
struct OpenCase {
    const char* name;
    int runners;
    double columnWidth;
    double height;
    double maxWidth;
    double width;
    double openHeight;
};

// Six runners count as four columns, 4 x 460 = 1840, which a 1500 screen cuts to 1500; no runners
// count as one column, 460. A single 120 column is raised to 300 and a height of 300 to 480.
// Negative, zero, NaN and infinite sizes fall back to 460 and 640, so two runners get 920.
const OpenCase kOpenCases[] = {
    {"SixRunnersOpenFourColumnsWide", 6, 460, 640, 2500, 1840, 640},
    {"SixRunnersCappedByTheScreen", 6, 460, 640, 1500, 1500, 640},
    {"TwoRunnersWithTheDefaultsOnAWideScreen", 2, 460, 640, 1920, 920, 640},
    {"NoRunnersSizeForOneColumn", 0, 460, 640, kUnlimited, 460, 640},
    {"NoScreenNoLimit", 4, 900, 640, kUnlimited, 3600, 640},
    {"NeverBelowTheMinimumSize", 1, 120, 300, 1920, 300, 480},
    {"NegativeStoredSizesAreTheDefaults", 2, -5, -5, 1920, 920, 640},
    {"ZeroStoredSizesAreTheDefaults", 2, 0, 0, 1920, 920, 640},
    {"NaNStoredSizesAreTheDefaults", 2, kNaN, kNaN, 1920, 920, 640},
    {"InfiniteStoredSizesAreTheDefaults", 2, HUGE_VAL, HUGE_VAL, 1920, 920, 640},
};

TEST(LadderSizingTest, OpenSize)
{
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.name);
        // Kept in a variable so that the stored width can be compared after the call. NaN never
        // equals itself, hence the separate isnan way out below.
        AppSettings settings = storedSizing(c.columnWidth, c.height);
        const LadderSizing sizing(c.runners);
        EXPECT_EQ(sizing.openSize(settings, c.maxWidth), QSizeF(c.width, c.openHeight));
        // Reading a bad stored size does not rewrite it.
        EXPECT_TRUE(settings.ladderWidth == c.columnWidth || std::isnan(c.columnWidth));
    }
}

// The work area's width is divided by its scale: 2880 / 1.5 = 1920.
TEST(LadderSizingTest, MaxOpenWidthIsTheWorkingWidthInUnits)
{
    EXPECT_EQ(LadderSizing::maxOpenWidth(WindowPlacement::WorkArea{0, 0, 2880, 1600, 1.5}), 1920);
    EXPECT_EQ(LadderSizing::maxOpenWidth(WindowPlacement::WorkArea{0, 0, 1920, 1040, 1}), 1920);
    EXPECT_EQ(LadderSizing::maxOpenWidth(std::nullopt), kUnlimited);
}

/// One event of a window's life and what it must lead to.
struct Event {
    enum Kind { Track, Columns, Close } kind;
    int runners = 0; ///< Track: the tab's market runners
    int columns = 0; ///< Track and Columns: the tab's columns now
    // The window's width when the event arrives; divided by the columns it was last sized for, it
    // gives the width of one column.
    double windowWidth = 0;
    // False for a minimised or maximised window, whose width says nothing about the columns and
    // must not be stored.
    bool normal = true;
    std::optional<double> width; ///< the width asked for; none: unchanged
    bool remembered = false;
};

// openRunners is the count the sizing is built with, so it sets the first divisor: opened for 2 at
// 920, a column is 460.
struct LifeCase {
    const char* name;
    int openRunners;
    double maxWidth;
    std::vector<Event> events;
    double columnWidthAfter; ///< the stored column width after the last event
};

// A window opened for 2 at 920 that tracks 3 runners waits through 1 and 2 columns, then asks for
// 920 / 2 x 3 = 1380. Widened to 1000, it stores 500 per column and asks for 1500; a 1440 cap
// limits the window but the stored 500 stays. When not normal, the 3000 is ignored and 3 x 460
// comes from the stored width.
const LifeCase kLifeCases[] = {
    {"ColumnsArrivingWaitUntilTheExpectedCountThenResizeOnce",
     2,
     kUnlimited,
     {{Event::Track, 3, 0, 920, true, std::nullopt, false},
      {Event::Columns, 0, 1, 920, true, std::nullopt, false},
      {Event::Columns, 0, 2, 920, true, std::nullopt, false},
      {Event::Columns, 0, 3, 920, true, 1380, true}},
     460},
    {"AlreadySizedForTheExpectedCountNeverResizes",
     3,
     kUnlimited,
     {{Event::Track, 3, 0, 1380, true, std::nullopt, false},
      {Event::Columns, 0, 1, 1380, true, std::nullopt, false},
      {Event::Columns, 0, 2, 1380, true, std::nullopt, false},
      {Event::Columns, 0, 3, 1380, true, std::nullopt, false}},
     460},
    {"AfterTheFirstFitEveryChangeResizes",
     3,
     kUnlimited,
     {{Event::Track, 3, 3, 1380, true, 1380, true},
      {Event::Columns, 0, 2, 1380, true, 920, true},
      {Event::Columns, 0, 3, 920, true, 1380, true}},
     460},
    {"AWidenedTwoColumnWindowGivesAThreeColumnTabItsWidth",
     2,
     2500,
     {{Event::Track, 2, 2, 920, true, 920, true},
      {Event::Track, 3, 3, 1000, true, 1500, true}},
     500},
    {"TheWidenedWidthIsCappedByTheScreen",
     2,
     1440,
     {{Event::Track, 2, 2, 920, true, 920, true},
      {Event::Track, 3, 3, 1000, true, 1440, true}},
     500},
    {"ATabWithMoreColumnsThanFourSizesForFour",
     1,
     kUnlimited,
     {{Event::Track, 9, 5, 460, true, 1840, true}},
     460},
    {"MinimisedOrMaximisedNeitherResizeNorCloseRemembers",
     2,
     kUnlimited,
     {{Event::Track, 3, 3, 3000, false, 1380, false},
      {Event::Close, 0, 0, 3000, false, std::nullopt, false}},
     460},
    {"ClosingRemembersTheWidthPerColumn",
     2,
     kUnlimited,
     {{Event::Track, 2, 2, 920, true, 920, true},
      {Event::Close, 0, 0, 1100, true, std::nullopt, true}},
     550},
    {"NoColumnsIsNoChange",
     2,
     kUnlimited,
     {{Event::Track, 2, 2, 920, true, 920, true},
      {Event::Columns, 0, 0, 920, true, std::nullopt, false}},
     460},
};

TEST(LadderSizingTest, WindowLife)
{
    for (const LifeCase& c : kLifeCases) {
        SCOPED_TRACE(c.name);
        AppSettings settings = storedSizing(460, 640);
        // One object lives through all events of a case, because each result depends on the column
        // count left by the earlier ones.
        LadderSizing sizing(c.openRunners);
        for (size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE(i);
            const Event& e = c.events[i];
            // The height of 700 differs from the stored 640, so a write to the settings shows.
            const LadderSizing::Window window{e.windowWidth, 700, e.normal, c.maxWidth};
            LadderSizing::Step step;
            switch (e.kind) {
            case Event::Track:
                step = sizing.track(e.runners, e.columns, window, settings);
                break;
            case Event::Columns:
                step = sizing.columnsChanged(e.columns, window, settings);
                break;
            case Event::Close:
                // Closing yields only whether the sizes were stored, so step.width keeps its
                // initial empty value.
                step.remembered = sizing.remember(window, settings);
                break;
            }
            EXPECT_EQ(step.width, e.width);
            EXPECT_EQ(step.remembered, e.remembered);
            if (e.remembered) {
                EXPECT_EQ(settings.ladderHeight, 700);
            }
        }
        EXPECT_EQ(settings.ladderWidth, c.columnWidthAfter);
        // These cases end without a remembered size, so the height must still be the 640 from the
        // start.
        if (!c.events.back().normal) {
            EXPECT_EQ(settings.ladderHeight, 640);
        }
    }
}

// A bad stored width is not rewritten by reading it, only by the next remembered size.
TEST(LadderSizingTest, ABadStoredWidthIsRewrittenOnlyByTheNextRememberedSize)
{
    AppSettings settings = storedSizing(kNaN, -5);
    LadderSizing sizing(2);
    EXPECT_EQ(sizing.openSize(settings, kUnlimited), QSizeF(920, 640));
    EXPECT_TRUE(std::isnan(settings.ladderWidth));
    EXPECT_EQ(settings.ladderHeight, -5);
    // The new column width comes from the window, 920 / 2 = 460, not from the stored NaN; three
    // columns then need 1380, and both bad values are replaced.
    const LadderSizing::Step step = sizing.track(3, 3, {920, 640, true, kUnlimited}, settings);
    EXPECT_EQ(step.width, 1380);
    EXPECT_EQ(settings.ladderWidth, 460);
    EXPECT_EQ(settings.ladderHeight, 640);
}

} // namespace
} // namespace vexlane
