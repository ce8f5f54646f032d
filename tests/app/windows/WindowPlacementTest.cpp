// Placement beside the main window, in physical pixels: the side that fits, the cascade, the
// ladder's height match and filling the free space; then the same through real windows.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/windows/WindowPlacement.h"

namespace vexlane {
namespace {

using namespace WindowPlacement;

TEST(WindowPlacement, CascadeStepIs28PixelsTimesTheScaling)
{
    const struct {
        double scaling;
        int step;
    } cases[] = {{1, 28}, {1.5, 42}, {1.25, 35}, {2, 56}, {0.01, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaling);
        EXPECT_EQ(cascadeStep(c.scaling), c.step);
    }
}

struct NearCase {
    const char* name;
    WorkArea area;
    MainFrame main;
    double width;
    double height;
    int n;
    QPoint expected;
};

// Expected positions worked out by hand from the rules: x right of the main window's client
// area, else left of it, else right-aligned; y level with the main window, kept so that the
// window and its frame fit; then n cascade steps while whole steps fit.
const NearCase kNearCases[] = {
    {"FirstWindowRightOfMain",
     {0, 0, 1920, 1040, 1},
     {100, 100, 800, 600, 630},
     400,
     500,
     0,
     {900, 100}},
    {"FifthWindowFourStepsOn",
     {0, 0, 1920, 1040, 1},
     {100, 100, 800, 600, 630},
     400,
     500,
     4,
     {1012, 212}},
    {"StepIs42AtScaling1_5",
     {0, 0, 2880, 1560, 1.5},
     {150, 150, 800, 600, 630},
     400,
     500,
     1,
     {1392, 192}},
    {"MainLowOnTheScreen",
     {0, 0, 1920, 1040, 1},
     {100, 900, 800, 600, 630},
     400,
     500,
     0,
     {900, 510}},
    {"MainAboveTheWorkArea",
     {1920, 40, 1920, 1000, 1},
     {2000, 20, 800, 600, 600},
     400,
     500,
     0,
     {2800, 40}},
    {"MainNearTheRightEdge",
     {0, 0, 1920, 1040, 1},
     {1200, 100, 600, 600, 600},
     400,
     500,
     0,
     {800, 100}},
    {"NeitherSideFits", {0, 0, 1280, 1000, 1}, {200, 0, 1000, 600, 600}, 400, 500, 0, {880, 0}},
    {"WiderThanTheWorkArea",
     {0, 0, 1280, 1000, 1},
     {200, 0, 1000, 600, 600},
     1500,
     500,
     3,
     {0, 84}},
};

class NearMainTest : public ::testing::TestWithParam<NearCase> {};

TEST_P(NearMainTest, Places)
{
    const NearCase& c = GetParam();
    EXPECT_EQ(nearMain(c.area, c.main, c.width, c.height, c.n), c.expected);
}

INSTANTIATE_TEST_SUITE_P(WindowPlacement, NearMainTest, ::testing::ValuesIn(kNearCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacement, RoomForTwoStepsCyclesTheOffsets)
{
    // 70 pixels free right of and below the first window: two steps of 28 fit.
    const WorkArea area{0, 0, 1400, 900, 1};
    const MainFrame main{0, 0, 800, 600, 600};
    const int offsets[] = {0, 1, 2, 0, 1};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const int shift = 28 * offsets[n];
        EXPECT_EQ(nearMain(area, main, 530, 830, n), QPoint(800 + shift, shift));
    }
}

TEST(WindowPlacement, CascadeShiftWithoutRoomIsZero)
{
    EXPECT_EQ(cascadeShift(3, 28, 27), 0);
    EXPECT_EQ(cascadeShift(3, 28, -200), 0);
    EXPECT_EQ(cascadeShift(3, 28, 28), 28);
}

TEST(WindowPlacement, LadderHeightMatchesTheMainWindowWithinItsBounds)
{
    const struct {
        double mainHeight;
        double cap;
        double minHeight;
        std::optional<double> expected;
    } cases[] = {
        {600, 1040, 400, 600},        // the main window's height
        {1200, 1040, 400, 1040},      // capped by the working area
        {300, 1040, 400, 400},        // never below the window's minimum
        {0, 1040, 400, std::nullopt}, // no main height: keep its own
        {600, 0, 400, std::nullopt},  // no working area: keep its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mainHeight);
        EXPECT_EQ(matchedHeight(c.mainHeight, c.cap, c.minHeight), c.expected);
    }
}

TEST(WindowPlacement, FillsBesideOnlyWith900UnitsAndTheMinimumHeight)
{
    const struct {
        const char* name;
        WorkArea area;
        MainFrame main;
        double minHeight;
        std::optional<Fill> expected;
    } cases[] = {
        {"Room", {0, 0, 1920, 1040, 1}, {0, 0, 1000, 900, 930}, 300, Fill{920, 1010, {1000, 0}}},
        {"Exactly900",
         {0, 0, 1920, 1040, 1},
         {0, 0, 1020, 900, 930},
         300,
         Fill{900, 1010, {1020, 0}}},
        {"Below900", {0, 0, 1920, 1040, 1}, {0, 0, 1100, 900, 930}, 300, std::nullopt},
        {"Scaled",
         {0, 0, 2880, 1560, 1.5},
         {0, 0, 1000, 900, 930},
         300,
         Fill{920, 1010, {1500, 0}}},
        {"LowerThanTheMinimum", {0, 0, 1920, 1040, 1}, {0, 0, 1000, 900, 930}, 1100, std::nullopt},
        {"MainBelowTheWorkArea", {0, 0, 1920, 1040, 1}, {0, 2000, 1000, 900, 930}, 0, std::nullopt},
        {"MainAboveTheWorkArea",
         {0, 40, 1920, 1000, 1},
         {0, 0, 1000, 900, 930},
         300,
         Fill{920, 970, {1000, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fillBeside(c.area, c.main, c.minHeight), c.expected);
    }
}

// The offscreen platform's one screen: 800 wide (and at least 600 high) at ratio 1, nothing
// reserved; the expected positions below hold for any such height.
bool offscreenScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect area = screen->availableGeometry();
    return area.topLeft() == QPoint(0, 0) && area.width() == 800 && area.height() >= 600 &&
           screen->devicePixelRatio() == 1;
}

TEST(WindowPlacement, PlacesRealWindowsNearTheMainWindow)
{
    if (!offscreenScreen())
        GTEST_SKIP() << "needs the offscreen platform's screen";
    QWindow main;
    main.setGeometry(10, 20, 300, 400);
    QWindow ladder;
    ladder.setMinimumHeight(100);
    ladder.resize(200, 150);

    placeNear(ladder, &main, 1, true);
    // Height 400 as the main window; x 310 + one step (room 290), y 20 + one step (room at
    // least 180).
    EXPECT_EQ(ladder.height(), 400);
    EXPECT_EQ(ladder.framePosition(), QPoint(338, 48));

    QWindow grid;
    grid.resize(200, 150);
    placeNear(grid, nullptr, 0, false);
    EXPECT_EQ(grid.position(), QPoint(0, 0)) << "without a main window nothing moves";
}

TEST(WindowPlacement, RealWindowFillsOnlyAWideEnoughSpace)
{
    if (!offscreenScreen())
        GTEST_SKIP() << "needs the offscreen platform's screen";
    QWindow main;
    main.setGeometry(0, 0, 300, 400);
    QWindow docks;
    docks.resize(200, 150);
    EXPECT_FALSE(fillBeside(docks, &main)) << "500 units free";
    EXPECT_EQ(docks.size(), QSize(200, 150));
}

} // namespace
} // namespace vexlane
