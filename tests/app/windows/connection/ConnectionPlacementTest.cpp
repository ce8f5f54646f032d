// Where the connection window opens and which screen its close remembers.
#include <gtest/gtest.h>

#include "app/windows/connection/ConnectionPlacement.h"

namespace vexlane {
namespace {

TEST(ConnectionPlacement, CentresOnTheWorkAreaInPhysicalPixelsTruncatingTowardZero)
{
    struct CentreCase {
        const char* name;
        WindowPlacement::WorkArea area;
        QPoint topLeft;
    };
    const CentreCase cases[] = {
        // 1920 + (2560 - 975) / 2 = 2712.5 and (1400 - 645) / 2 = 377.5.
        {"SecondScreenScaled", {1920, 0, 2560, 1400, 1.5}, QPoint(2712, 377)},
        {"FirstScreen", {0, 0, 1920, 1040, 1.0}, QPoint(635, 305)},
        // -1920 + (1921 - 650) / 2 = -1284.5: toward zero, not down.
        {"LeftOfThePrimary", {-1920, -1, 1921, 1081, 1.0}, QPoint(-1284, 324)},
        // A work area smaller than the window: the window overhangs it evenly.
        {"SmallerThanTheWindow", {100, 50, 600, 400, 1.0}, QPoint(75, 35)},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectionPlacement::centre(c.area), c.topLeft);
    }
}

TEST(ConnectionPlacement, OnlyAnotherScreenThatStillExistsMovesTheWindow)
{
    const auto stored = [](qint32 index) {
        WindowSettings record;
        record.screenIndex = index;
        return std::optional(record);
    };
    EXPECT_EQ(ConnectionPlacement::storedScreen(std::nullopt, 2), std::nullopt);
    EXPECT_EQ(ConnectionPlacement::storedScreen(stored(0), 2), std::nullopt);
    EXPECT_EQ(ConnectionPlacement::storedScreen(stored(1), 2), 1);
    EXPECT_EQ(ConnectionPlacement::storedScreen(stored(2), 2), std::nullopt);
    EXPECT_EQ(ConnectionPlacement::storedScreen(stored(-1), 2), std::nullopt);
    EXPECT_EQ(ConnectionPlacement::storedScreen(stored(1), 0), std::nullopt);
}

TEST(ConnectionPlacement, CloseRemembersTheScreenOfTheTopLeftCorner)
{
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)};
    EXPECT_EQ(ConnectionPlacement::closingIndex(true, QPoint(2000, 100), screens, 0), 1);
    EXPECT_EQ(ConnectionPlacement::closingIndex(true, QPoint(100, 100), screens, 1), 0);
    // Dragged so that the corner is off every screen.
    EXPECT_EQ(ConnectionPlacement::closingIndex(true, QPoint(-300, 50), screens, 1), 0);
    EXPECT_EQ(ConnectionPlacement::closingIndex(true, QPoint(100, 1200), screens, 1), 0);
    // Where windows cannot be placed, the reported position says nothing: the own screen.
    EXPECT_EQ(ConnectionPlacement::closingIndex(false, QPoint(0, 0), screens, 1), 1);
    EXPECT_EQ(ConnectionPlacement::closingIndex(false, QPoint(2000, 0), screens, -1), 0);
    EXPECT_EQ(ConnectionPlacement::closingIndex(false, QPoint(0, 0), screens, 5), 0);
}

} // namespace
} // namespace vexlane
