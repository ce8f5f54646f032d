// The match timeline's geometry: the halves, the played and added bars of every phase, the
// ticks and their rounding, and where goals and cards stand.
#include <gtest/gtest.h>

#include "app/views/game/TimelineGeometry.h"

namespace vexlane {
namespace {

namespace geometry = TimelineGeometry;

// EXPECT_DOUBLE_EQ allows a few units in the last place, which sums such as 176 + 45 x 2.48 need.
// All four edges are checked even if one fails.
void expectRect(const QRectF& rect, double left, double top, double width, double height)
{
    EXPECT_DOUBLE_EQ(rect.left(), left);
    EXPECT_DOUBLE_EQ(rect.top(), top);
    EXPECT_DOUBLE_EQ(rect.width(), width);
    EXPECT_DOUBLE_EQ(rect.height(), height);
}

// The team defaults to home for events whose side makes no difference to the test.
StockGameEvent timelineEvent(qint32 minute, StockGameEventKind kind,
                             StockGameTeam team = StockGameTeam::Home)
{
    return {minute, kind, team};
}

// The expected numbers follow from a 52 pixel gap between the halves: (300 - 52) / 2 = 124 each,
// the second starting at 124 + 52 = 176. A half spans 50 minutes, 45 of track and 5 of added-time
// room, so the track is 124 x 45 / 50 = 111.6 wide.
TEST(TimelineGeometryTest, HalvesOfAControl300By44)
{
    const TimelineLayout layout =
        geometry::layout(QSizeF(300, 44), std::nullopt, StockGamePhase::NotStarted, std::nullopt,
                         {});
    ASSERT_TRUE(layout.drawable);
    EXPECT_DOUBLE_EQ(layout.halfWidth, 124);
    EXPECT_DOUBLE_EQ(layout.trackTop, 17);
    expectRect(layout.halves[0].track, 0, 17, 111.6, 6);
    expectRect(layout.halves[1].track, 176, 17, 111.6, 6);
    EXPECT_DOUBLE_EQ(layout.halves[1].track.right(), 287.6);
    for (const TimelineHalf& half : layout.halves) {
        EXPECT_FALSE(half.played);
        EXPECT_FALSE(half.added);
    }
    EXPECT_TRUE(layout.marks.empty());

    // Home marks above the track, away marks below it.
    const StockGameEvent events[] = {
        timelineEvent(10, StockGameEventKind::Goal, StockGameTeam::Home),
        timelineEvent(20, StockGameEventKind::Goal, StockGameTeam::Away)};
    std::vector<TimelineMark> marks;
    geometry::marks(events, layout.halfWidth, layout.trackTop, marks);
    ASSERT_EQ(marks.size(), 2u);
    // Marks keep one pixel from the track: above it they end at 16 with the track starting at 17,
    // below it they start at 24 with the track ending at 23.
    EXPECT_DOUBLE_EQ(marks[0].rect.top(), 8);
    EXPECT_DOUBLE_EQ(marks[0].rect.bottom(), 16);
    EXPECT_DOUBLE_EQ(marks[1].rect.top(), 24);
    EXPECT_DOUBLE_EQ(marks[1].rect.bottom(), 32);
}

// The width must exceed 72. At 73 a half is (73 - 52) / 2 = 10.5 wide; at 72 it would be 10, but
// the layout reports 0 and makes no marks.
TEST(TimelineGeometryTest, AControl72OrLessWideDrawsNothing)
{
    struct Case {
        double width;
        bool drawable;
        double halfWidth;
    };
    const Case cases[] = {{0, false, 0}, {40, false, 0}, {72, false, 0}, {73, true, 10.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(geometry::isDrawable(c.width), c.drawable);
        // A goal, a minute and a running phase are supplied, so an empty result can only come from
        // the width.
        const StockGameEvent goal = timelineEvent(30, StockGameEventKind::Goal);
        const TimelineLayout layout = geometry::layout(
            QSizeF(c.width, 44), 60, StockGamePhase::SecondHalf, 47, std::span(&goal, 1));
        EXPECT_EQ(layout.drawable, c.drawable);
        EXPECT_DOUBLE_EQ(layout.halfWidth, c.halfWidth);
        EXPECT_EQ(layout.marks.size(), c.drawable ? 1u : 0u);
    }
}

// The expected values are played and added minutes of the first half, then of the second. Played
// stays within 0 to 45 and added within 0 to 5.
TEST(TimelineGeometryTest, PlayedAndAddedMinutesByPhase)
{
    struct Case {
        const char* name;
        StockGamePhase phase;
        std::optional<qint32> minute;
        std::optional<qint32> firstHalf;
        TimelineMinutes expected;
    };
    // Second half at 67 after a first half of 47: the first is full with 47 - 45 = 2 added, the
    // second has 67 - 45 = 22. At 96 the second is full and 96 - 90 = 6 is cut to 5. From half
    // time on, the first half counts as 45 even if it ended at 44, and its added time comes from
    // the first-half length, not the current minute. Phases that name no half give zeros.
    const Case cases[] = {
        {"first half at 30", StockGamePhase::FirstHalf, 30, std::nullopt, {30, 0, 0, 0}},
        {"first half at 47", StockGamePhase::FirstHalf, 47, std::nullopt, {45, 2, 0, 0}},
        {"first half at 53, added cut at 5", StockGamePhase::FirstHalf, 53, std::nullopt,
         {45, 5, 0, 0}},
        {"first half without a minute", StockGamePhase::FirstHalf, std::nullopt, std::nullopt,
         {0, 0, 0, 0}},
        {"half time, first half 48", StockGamePhase::HalfTime, 48, 48, {45, 3, 0, 0}},
        {"half time, first half unknown", StockGamePhase::HalfTime, 48, std::nullopt,
         {45, 0, 0, 0}},
        {"half time, first half 44", StockGamePhase::HalfTime, 44, 44, {45, 0, 0, 0}},
        {"second half at 67", StockGamePhase::SecondHalf, 67, 47, {45, 2, 22, 0}},
        {"second half at 96", StockGamePhase::SecondHalf, 96, 46, {45, 1, 45, 5}},
        {"second half at 40", StockGamePhase::SecondHalf, 40, std::nullopt, {45, 0, 0, 0}},
        {"extra time", StockGamePhase::ExtraTime, 105, 45, {45, 0, 45, 5}},
        {"penalties", StockGamePhase::Penalties, 120, 51, {45, 5, 45, 5}},
        {"finished at 92", StockGamePhase::Finished, 92, 45, {45, 0, 45, 2}},
        {"in play", StockGamePhase::InPlay, 70, 47, {0, 0, 0, 0}},
        {"not started", StockGamePhase::NotStarted, 0, std::nullopt, {0, 0, 0, 0}},
        {"unknown", StockGamePhase::Unknown, 30, 47, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geometry::minutes(c.phase, c.minute, c.firstHalf), c.expected);
    }
}

TEST(TimelineGeometryTest, BarsFollowTheMinuteScale)
{
    // 300 wide: a minute is 124 / 50 = 2.48 pixels.
    const TimelineLayout firstHalf = geometry::layout(QSizeF(300, 44), 47,
                                                      StockGamePhase::FirstHalf, std::nullopt, {});
    // Bars are optional, so each is asserted before it is dereferenced.
    ASSERT_TRUE(firstHalf.halves[0].played);
    expectRect(*firstHalf.halves[0].played, 0, 17, 111.6, 6);
    ASSERT_TRUE(firstHalf.halves[0].added);
    // The added bar begins where the track ends, at 45 x 2.48 = 111.6, and is 2 x 2.48 = 4.96
    // wide.
    expectRect(*firstHalf.halves[0].added, 111.6, 17, 4.96, 6);
    EXPECT_FALSE(firstHalf.halves[1].played);
    EXPECT_FALSE(firstHalf.halves[1].added);

    const TimelineLayout late =
        geometry::layout(QSizeF(300, 44), 96, StockGamePhase::SecondHalf, 48, {});
    ASSERT_TRUE(late.halves[0].added);
    // The length comes from the first half's 48 minutes: 3 x 2.48 = 7.44.
    expectRect(*late.halves[0].added, 111.6, 17, 7.44, 6);
    ASSERT_TRUE(late.halves[1].played);
    expectRect(*late.halves[1].played, 176, 17, 111.6, 6);
    ASSERT_TRUE(late.halves[1].added);
    // Six minutes over are cut to 5, so the bar is 12.4 wide and ends at 300, the control's right
    // edge.
    expectRect(*late.halves[1].added, 287.6, 17, 12.4, 6);
}

TEST(TimelineGeometryTest, TicksRoundHalvesToEvenAndLabelBothHalves)
{
    // 302 wide: w = 125, so minute 5 lies at 12.5 and minute 15 at 37.5; the second half
    // starts at 177 (minute 50 at 189.5, minute 60 at 214.5).
    const TimelineLayout layout =
        geometry::layout(QSizeF(302, 44), std::nullopt, StockGamePhase::Unknown, std::nullopt,
                         {});
    const auto& first = layout.halves[0].ticks;
    const auto& second = layout.halves[1].ticks;
    EXPECT_DOUBLE_EQ(first[0].x, 12.5);  // 12.5 -> 12
    EXPECT_DOUBLE_EQ(first[2].x, 38.5);  // 37.5 -> 38
    EXPECT_DOUBLE_EQ(first[1].x, 25.5);  // 25 stays
    EXPECT_DOUBLE_EQ(second[0].x, 190.5); // 189.5 -> 190
    EXPECT_DOUBLE_EQ(second[2].x, 214.5); // 214.5 -> 214

    // Nine ticks per half, labelled 5 to 45 and 50 to 90. The last, at the end of normal time, is
    // 4 long instead of 2.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i].label, 5 * (i + 1));
        EXPECT_EQ(second[i].label, 50 + 5 * i);
        for (const TimelineTick& tick : {first[i], second[i]}) {
            // Ticks hang from the track's lower edge, 17 + 6 = 23.
            EXPECT_DOUBLE_EQ(tick.top, 23);
            EXPECT_DOUBLE_EQ(tick.length, i == 8 ? 4 : 2);
            EXPECT_DOUBLE_EQ(tick.labelTop, 33);
        }
    }

    // 300 wide: minute 5 at 12.4 -> 12, minute 45 at 111.6 -> 112.
    const TimelineLayout narrow =
        geometry::layout(QSizeF(300, 44), std::nullopt, StockGamePhase::Unknown, std::nullopt,
                         {});
    EXPECT_DOUBLE_EQ(narrow.halves[0].ticks[0].x, 12.5);
    EXPECT_DOUBLE_EQ(narrow.halves[0].ticks[8].x, 112.5);
    // The second half rounds after its offset is added: 176 + 111.6 = 287.6, which goes to 288.
    EXPECT_DOUBLE_EQ(narrow.halves[1].ticks[8].x, 288.5);
}

// The events' order decides the half, not their minutes: what stands before the SecondHalf entry
// belongs to the first half. Own goals and penalties become goal marks, while kick-off, half time,
// the marker itself, full time and Other leave no mark, so 11 events give 6.
TEST(TimelineGeometryTest, MarksByKindTeamAndHalf)
{
    const StockGameEvent events[] = {
        timelineEvent(0, StockGameEventKind::KickOff),
        timelineEvent(30, StockGameEventKind::Goal, StockGameTeam::Away),
        timelineEvent(44, StockGameEventKind::OwnGoal, StockGameTeam::None),
        timelineEvent(53, StockGameEventKind::RedCard,
                      StockGameTeam::Away), // first-half added time
        timelineEvent(47, StockGameEventKind::HalfTime),
        timelineEvent(45, StockGameEventKind::SecondHalf),
        timelineEvent(67, StockGameEventKind::YellowCard, StockGameTeam::Home),
        timelineEvent(78, StockGameEventKind::Penalty, StockGameTeam::Home),
        timelineEvent(120, StockGameEventKind::Goal, StockGameTeam::Away),
        timelineEvent(30, StockGameEventKind::Other),
        timelineEvent(94, StockGameEventKind::FullTime),
    };
    std::vector<TimelineMark> marks;
    geometry::marks(events, 124, 17, marks);
    // Asserted, because the checks below index the vector.
    ASSERT_EQ(marks.size(), 6u);

    // An away goal at 30 before the marker: centred at 30 x 124 / 50 = 74.4, below.
    EXPECT_EQ(marks[0].kind, TimelineMarkKind::Goal);
    // Goal marks are 8 wide and cards 5, so the left edge is the centre less 4 or 2.5.
    expectRect(marks[0].rect, 74.4 - 4, 24, 8, 8);
    // Team none counts as home.
    EXPECT_EQ(marks[1].kind, TimelineMarkKind::Goal);
    expectRect(marks[1].rect, 44 * 124.0 / 50 - 4, 8, 8, 8);
    // A card at 53 before the marker stays in the first half, at its minute 50 at most.
    EXPECT_EQ(marks[2].kind, TimelineMarkKind::RedCard);
    expectRect(marks[2].rect, 124 - 2.5, 24, 5, 8);
    // A home yellow at 67 after the marker: at w + 52 + 22 x w / 50, above.
    EXPECT_EQ(marks[3].kind, TimelineMarkKind::YellowCard);
    expectRect(marks[3].rect, 176 + 22 * 124.0 / 50 - 2.5, 8, 5, 8);
    EXPECT_EQ(marks[4].kind, TimelineMarkKind::Goal);
    // The penalty at 78 is 33 minutes into the second half.
    expectRect(marks[4].rect, 176 + 33 * 124.0 / 50 - 4, 8, 8, 8);
    // Minute 120 after the marker: the right end of the second half's added-time room.
    EXPECT_EQ(marks[5].kind, TimelineMarkKind::Goal);
    // 120 - 45 = 75 is limited to 50, which puts the centre at 176 + 124 = 300.
    expectRect(marks[5].rect, 300 - 4, 24, 8, 8);
}

TEST(TimelineGeometryTest, WithoutASecondHalfMarkerEverythingStaysInTheFirstHalf)
{
    // The card at 70 would belong to the second half by its minute, but with no marker in the list
    // it is limited to the first half's range.
    const StockGameEvent events[] = {
        timelineEvent(20, StockGameEventKind::Goal),
        timelineEvent(70, StockGameEventKind::YellowCard, StockGameTeam::Away),
        timelineEvent(-3, StockGameEventKind::RedCard),
    };
    std::vector<TimelineMark> marks;
    geometry::marks(events, 124, 17, marks);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_DOUBLE_EQ(marks[0].rect.center().x(), 20 * 124.0 / 50);
    EXPECT_DOUBLE_EQ(marks[1].rect.center().x(), 124); // 70 limited to 50
    EXPECT_DOUBLE_EQ(marks[2].rect.center().x(), 0);   // below 0 limited to 0
}

} // namespace
} // namespace vexlane
