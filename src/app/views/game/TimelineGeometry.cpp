/*
 * Turns the match minute, phase and events into rectangles and line positions for a given size,
 * keeping no state between calls. The layout step checks the width, derives the half width and
 * track top, works out the minutes to fill, then builds both halves and appends the marks. Bars,
 * ticks and marks share one horizontal scale, a half's width standing for kSpan minutes, which
 * keeps them aligned. Vertical distances are fixed pixels from the track's top.
 */
#include "app/views/game/TimelineGeometry.h"

#include <algorithm>
#include <cmath>

namespace vexlane::TimelineGeometry {

namespace {

/// From the track's top: home marks stand above it, away marks below.
constexpr double kHomeMarkOffset = -9;
// With marks 8 high and a track 6 high, both offsets leave one pixel free: home marks end at -1,
// away marks start at 7.
constexpr double kAwayMarkOffset = 7;
constexpr double kTickLength = 2;
constexpr double kLastTickLength = 4;
// Equals kSpan minus kRegular; a larger cap would let the added bar run out of its half into the
// gap.
constexpr int kMaxAdded = 5;

// Pixels from the half's left edge: with a half 200 wide, minute 45 lies at 180.
double at(double minute, double halfWidth)
{
    return minute * halfWidth / kSpan;
}

} // namespace

double halfWidth(double width)
{
    return (width - kGap) * 0.5;
}

bool isDrawable(double width)
{
    // Strictly greater, so a width of 72 gives halves of exactly 10 and draws nothing. Widths
    // below the gap give a negative half and are rejected too.
    return halfWidth(width) > kMinHalfWidth;
}

double trackTop(double height)
{
    return height * 0.5 - 5;
}

double secondHalfLeft(double halfWidth)
{
    return halfWidth + kGap;
}

TimelineMinutes minutes(StockGamePhase phase, std::optional<qint32> minute,
                        std::optional<qint32> firstHalfMinutes)
{
    const int m = minute.value_or(0);
    // A first half of 47 minutes gives 2 added, 43 gives 0 and 52 is capped at 5.
    const int added1 = firstHalfMinutes ? std::clamp(*firstHalfMinutes - 45, 0, kMaxAdded) : 0;
    switch (phase) {
    case StockGamePhase::FirstHalf:
        // The running minute splits at 45, so minute 47 fills 45 and adds 2; the first-half length
        // is not consulted yet.
        return {std::min(m, 45), std::clamp(m - 45, 0, kMaxAdded), 0, 0};
    case StockGamePhase::HalfTime:
        return {45, added1, 0, 0};
    case StockGamePhase::SecondHalf:
        // The minute counts from the start of the match: 70 fills 25 of the second half, 93 fills
        // 45 and adds 3.
        return {45, added1, std::clamp(m - 45, 0, 45), std::clamp(m - 90, 0, kMaxAdded)};
    case StockGamePhase::ExtraTime:
    case StockGamePhase::Penalties:
    case StockGamePhase::Finished:
        // Extra time has no track of its own, so minute 105 still shows a full second half with 5
        // added.
        return {45, added1, 45, std::clamp(m - 90, 0, kMaxAdded)};
    case StockGamePhase::Unknown:
    case StockGamePhase::NotStarted:
    case StockGamePhase::InPlay:
        break;
    }
    return {};
}

TimelineHalf half(double left, double halfWidth, double top, int played, int added,
                  int firstLabel)
{
    TimelineHalf out;
    out.track = QRectF(left, top, halfWidth * kRegular / kSpan, kTrackHeight);
    if (played > 0)
        out.played = QRectF(left, top, at(played, halfWidth), kTrackHeight);
    if (added > 0) {
        // Starts where the track ends, whatever was played; minutes() gives added time only beside
        // a full 45.
        out.added = QRectF(left + halfWidth * kRegular / kSpan, top, at(added, halfWidth),
                           kTrackHeight);
    }
    for (int i = 0; i < 9; ++i) {
        const int k = (i + 1) * 5;
        TimelineTick& tick = out.ticks[static_cast<std::size_t>(i)];
        // Whole pixel plus a half: a 1-pixel line then covers exactly one pixel column.
        tick.x = std::nearbyint(left + at(k, halfWidth)) + 0.5;
        tick.top = top + kTrackHeight;
        tick.length = k == 45 ? kLastTickLength : kTickLength;
        // The second half passes 45, so its labels run from 50 to 90.
        tick.label = firstLabel + k;
        tick.labelTop = top + kLabelGap;
    }
    return out;
}

void marks(std::span<const StockGameEvent> events, double halfWidth, double top,
           std::vector<TimelineMark>& out)
{
    // Set by the SecondHalf event and not by the minute, so the feed order decides the half: a
    // minute 47 goal before that event lands in the first half's added room.
    bool secondHalf = false;
    for (const StockGameEvent& event : events) {
        TimelineMarkKind kind = TimelineMarkKind::Goal;
        switch (event.kind) {
        case StockGameEventKind::SecondHalf:
            secondHalf = true;
            continue;
        case StockGameEventKind::Goal:
        case StockGameEventKind::Penalty:
        case StockGameEventKind::OwnGoal:
            kind = TimelineMarkKind::Goal;
            break;
        case StockGameEventKind::YellowCard:
            kind = TimelineMarkKind::YellowCard;
            break;
        case StockGameEventKind::RedCard:
            kind = TimelineMarkKind::RedCard;
            break;
        case StockGameEventKind::Other:
        case StockGameEventKind::KickOff:
        case StockGameEventKind::HalfTime:
        case StockGameEventKind::FullTime:
            continue;
        }
        // In the second half minute 63 becomes 18, and 98 becomes 53, held at 50 so the mark's
        // centre stays within its half.
        const int minute = std::clamp(secondHalf ? event.minute - 45 : event.minute, 0,
                                      static_cast<int>(kSpan));
        const double x = at(minute, halfWidth) + (secondHalf ? secondHalfLeft(halfWidth) : 0);
        // Any team value other than Away puts the mark above the track.
        const double markTop =
            top + (event.team == StockGameTeam::Away ? kAwayMarkOffset : kHomeMarkOffset);
        if (kind == TimelineMarkKind::Goal) {
            out.push_back({kind, QRectF(x - kMarkSize / 2, markTop, kMarkSize, kMarkSize)});
        } else {
            out.push_back(
                {kind, QRectF(x - kCardWidth / 2, markTop, kCardWidth, kMarkSize)});
        }
    }
}

TimelineLayout layout(QSizeF size, std::optional<qint32> minute, StockGamePhase phase,
                      std::optional<qint32> firstHalfMinutes,
                      std::span<const StockGameEvent> events)
{
    TimelineLayout out;
    if (!isDrawable(size.width()))
        return out;
    out.drawable = true;
    out.halfWidth = halfWidth(size.width());
    out.trackTop = trackTop(size.height());
    const TimelineMinutes m = minutes(phase, minute, firstHalfMinutes);
    out.halves[0] = half(0, out.halfWidth, out.trackTop, m.played1, m.added1, 0);
    out.halves[1] = half(secondHalfLeft(out.halfWidth), out.halfWidth, out.trackTop, m.played2,
                         m.added2, 45);
    // An upper bound, since phase events add no mark.
    out.marks.reserve(static_cast<std::size_t>(events.size()));
    marks(events, out.halfWidth, out.trackTop, out.marks);
    return out;
}

} // namespace vexlane::TimelineGeometry
