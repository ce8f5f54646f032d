// The scrolling rules of a ladder table's list: whole-row snapping, when and where a rung is
// centred, the eased glide against independently worked values, and the one shared glide
// tick on a fake clock moving real QML lists (started over by a new target, dropping a list
// that is gone or has left its window, disarmed when nothing glides).
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "app/windows/ladder/LadderGlide.h"
#include "app/windows/ladder/LadderScroll.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

TEST(LadderScrollRules, SnapsToWholeRows)
{
    // Rows are 20 high and halves go to the even row: 910 / 20 = 45.5 gives row 46 at 920, while
    // 50 / 20 = 2.5 gives row 2 at 40. A bound that is not a whole row is rounded down, so 1790
    // allows 1780 at most.
    const struct {
        const char* name;
        double y;
        double greatest;
        double snapped;
    } cases[] = {
        {"half a row rounds to the even row", 910, 1800, 920},
        {"50 rounds down to the even 40", 50, 0, 40},
        {"70 rounds up to the even 80", 70, 0, 80},
        {"37 goes to the nearer row", 37, 0, 40},
        {"past the end: the last whole row", 1800, 1790, 1780},
        {"the end itself when not whole", 1810, 1810, 1800},
        {"below 0", -30, 1000, 0},
        {"greatest 0 sets no bound", 5030, 0, 5040},
        {"greatest below 0 sets no bound", 300, -50, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LadderScroll::snap(c.y, c.greatest), c.snapped);
    }
}

TEST(LadderScrollRules, CentresARungMoreThanOneRowOffCentre)
{
    using C = LadderScroll::Centring;
    // The target is index x 20 - viewport / 2 + 10, kept between 0 and extent - viewport: rung 99
    // works out at 1890 and is held at 1800, rung 0 at -90 and is held at 0. A count of -1 means
    // unknown; the extent then decides, and 2000 / 20 makes 99 the last valid index.
    const struct {
        const char* name;
        int index;
        int count;
        double offset;
        double viewport;
        double extent;
        C::Kind kind;
        double target;
    } cases[] = {
        // 50 x 20 - 200 / 2 + 10 = 910, snapped to 920.
        {"from the top: glide", 50, 100, 0, 200, 2000, C::Glide, 920},
        {"15 away: stays", 50, 100, 905, 200, 2000, C::Stay, 920},
        {"exactly one row away: stays", 50, 100, 940, 200, 2000, C::Stay, 920},
        {"just over one row away: glide", 50, 100, 941, 200, 2000, C::Glide, 920},
        {"the last rung: the end of the scroll", 99, 100, 0, 200, 2000, C::Glide, 1800},
        {"the first rung: the top", 0, 100, 500, 200, 2000, C::Glide, 0},
        {"everything fits", 3, 5, 0, 200, 100, C::Wait, 0},
        {"as high as the content", 3, 10, 0, 200, 200, C::Wait, 0},
        {"no height yet", 50, 100, 0, 0, 2000, C::Wait, 0},
        {"no anchor", -1, 100, 0, 200, 2000, C::Wait, 0},
        {"past the rows", 100, 100, 0, 200, 2000, C::Wait, 0},
        {"no count: inside the extent", 50, -1, 0, 200, 2000, C::Glide, 920},
        {"no count: past the extent", 100, -1, 0, 200, 2000, C::Wait, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const C got = LadderScroll::centring(c.index, c.count, c.offset, c.viewport, c.extent);
        EXPECT_EQ(got.kind, c.kind);
        // A target means something only for Glide and Stay; the 0 in the Wait rows is a filler and
        // is not checked.
        if (c.kind != C::Wait) {
            EXPECT_EQ(got.target, c.target);
        }
    }
}

TEST(LadderScrollRules, GlidesFastFirstAndGentlyLast)
{
    // The way covered is 1 - (1 - ms / 220)^3, and from 220 ms on the target itself. It works
    // downwards too: from 100 to 0, half the time covers 87.5 and leaves 12.5.
    const struct {
        double from;
        double to;
        qint64 ms;
        double offset;
    } cases[] = {
        {0, 920, 0, 0},     {0, 920, 110, 805}, // half the time: 1 - 0.5^3 = 0.875 of the way
        {0, 920, 220, 920}, {0, 920, 400, 920}, {100, 0, 110, 12.5}, {300, 300, 50, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_DOUBLE_EQ(LadderGlide::offsetAt(c.from, c.to, c.ms), c.offset);
    }
}

class LadderGlideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes the fixture's glide, which runs on the fake clock, the installed one. TearDown has
        // to take it out again, because the glide is destroyed with the fixture.
        LadderGlide::install(&glide);
        ASSERT_NE(qml.loadText("import QtQuick\n"
                               "Item {\n"
                               "  width: 200; height: 200\n"
                               "  Flickable { objectName: 'a'; width: 100; height: 200;\n"
                               "              contentHeight: 2000 }\n"
                               "  Flickable { objectName: 'b'; x: 100; width: 100; height: 200;\n"
                               "              contentHeight: 2000 }\n"
                               "}\n"),
                  nullptr)
            << qml.warningText().toStdString();
        qml.grab(QSize(200, 200));
        // Looked up after the grab, through the window's content item. With no child there,
        // value(0) gives null, so the assertion below stops the test instead of a crash.
        root = qobject_cast<QQuickItem*>(qml.window()->contentItem()->childItems().value(0));
        ASSERT_NE(root, nullptr);
        a = root->findChild<QQuickItem*>(u"a"_s);
        b = root->findChild<QQuickItem*>(u"b"_s);
        ASSERT_TRUE(a && b);
    }
    void TearDown() override
    {
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        LadderGlide::install(nullptr);
    }

    static double offset(QQuickItem* list) { return list->property("contentY").toDouble(); }

    // Declared before the glide, which is built on it, so it also outlives the glide.
    FakeClock clock;
    LadderGlide glide{clock};
    test::QmlHarness qml;
    QQuickItem* root = nullptr;
    QQuickItem* a = nullptr;
    QQuickItem* b = nullptr;
};

TEST_F(LadderGlideTest, MovesOnTheSharedTickAndStopsAtTheTarget)
{
    glide.start(a, 920);
    glide.start(b, 400);
    EXPECT_EQ(clock.pendingTimers(), 1); // one tick for every list
    clock.advance(10);
    EXPECT_EQ(offset(a), 0); // nothing before the first tick
    // Ticks come every 16 ms, so 112 ms is exactly the 7th: 1 - (108 / 220)^3 = 0.8817 of 920
    // gives 811.16.
    clock.advance(102);      // the 7th tick, 112 ms in
    EXPECT_NEAR(offset(a), 811.1593688955671, 1e-9);
    EXPECT_TRUE(glide.isGliding(a));
    clock.advance(112); // 224 ms: past the end
    EXPECT_EQ(offset(a), 920);
    EXPECT_EQ(offset(b), 400);
    EXPECT_FALSE(glide.isGliding(a));
    EXPECT_FALSE(glide.isTicking());
    // The timer has to go once the last list arrives; otherwise the tick would keep firing with
    // nothing to move.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(LadderGlideTest, ANewTargetStartsOverFromWhereTheGlideGotTo)
{
    glide.start(a, 920);
    clock.advance(112);
    // The new glide takes both a new start and a new time. After 112 ms, 0.1183 of the 811.16 is
    // left, which is 95.96; had the old start time been kept, the list would already be at 0.
    glide.start(a, 0); // from 811.159... back to 0, 220 ms from now
    clock.advance(112);
    EXPECT_NEAR(offset(a), 95.96423656181196, 1e-9);
    // At 208 ms about 0.13 is still left, so this catches a glide that ends a tick early; the next
    // tick, at 224 ms, is past 220 and lands exactly on 0.
    clock.advance(96); // 208 ms into the new glide: not there yet
    EXPECT_GT(offset(a), 0);
    clock.advance(16);
    EXPECT_EQ(offset(a), 0);
    EXPECT_FALSE(glide.isTicking());
}

TEST_F(LadderGlideTest, ListsThatAreGoneOrOutOfTheirWindowAreDropped)
{
    glide.start(a, 920);
    glide.start(b, 920);
    clock.advance(32);
    const double left = offset(b);
    // Deleted in mid-glide without telling the glide, which has to notice by itself before the
    // next tick touches the list.
    delete a;
    b->setParentItem(nullptr); // out of the window, still alive
    clock.advance(16);
    // The list outside its window is dropped before it is moved, so its offset stays where the
    // second tick left it.
    EXPECT_EQ(offset(b), left);
    EXPECT_FALSE(glide.isGliding(b));
    EXPECT_FALSE(glide.isTicking());
    EXPECT_EQ(clock.pendingTimers(), 0);
    // Taken out of the scene above, so the test deletes it itself; a deleted QObject also leaves
    // its parent's child list, so it cannot be deleted twice.
    delete b;
}

} // namespace
} // namespace vexlane
