#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include <QRectF>
#include <QSizeF>

#include "stock/StockEnums.h"
#include "stock/StockGameRecords.h"

namespace vexlane {

/// The played and added minutes of both halves, as the timeline fills them.
struct TimelineMinutes {
    int played1 = 0;
    int added1 = 0;
    int played2 = 0;
    int added2 = 0;

    friend bool operator==(const TimelineMinutes&, const TimelineMinutes&) = default;
};

/// One tick under a track: a 1-pixel line at `x` from `top` down `length`, and under it
/// the minute `label` centred on `x` with its top at `labelTop`.
struct TimelineTick {
    double x = 0;
    double top = 0;
    double length = 0;
    int label = 0;
    double labelTop = 0;
};

/// One half of the match: its 45-minute track, the played bar over it, the added-time bar
/// right of it (none when no minute of either), and its nine ticks.
struct TimelineHalf {
    QRectF track;
    std::optional<QRectF> played;
    std::optional<QRectF> added;
    std::array<TimelineTick, 9> ticks{};
};

/// What a mark shows: a goal circle, or a yellow or red card.
enum class TimelineMarkKind { Goal, YellowCard, RedCard };

/// One event mark: a circle in `rect` for a goal, a rounded rectangle for a card.
struct TimelineMark {
    TimelineMarkKind kind = TimelineMarkKind::Goal;
    QRectF rect;
};

/// Everything one drawing of the timeline puts where; nothing when not drawable.
struct TimelineLayout {
    bool drawable = false;
    double halfWidth = 0;
    double trackTop = 0;
    std::array<TimelineHalf, 2> halves{};
    std::vector<TimelineMark> marks;
};

/// The match timeline's geometry: two halves side by side, each `halfWidth` wide spanning
/// 50 minutes (45 on the track, 5 of room for added time), 52 pixels apart for the clock
/// between them; home marks above the track, away marks below. Pure: draws nothing.
namespace TimelineGeometry {

inline constexpr double kGap = 52;        ///< between the halves, where the clock stands
inline constexpr double kSpan = 50;       ///< minutes a half spans
inline constexpr double kRegular = 45;    ///< minutes on the track
inline constexpr double kTrackHeight = 6;
inline constexpr double kTrackRadius = 2;
inline constexpr double kMinHalfWidth = 10; ///< a half this narrow or less: nothing drawn
inline constexpr double kLabelGap = 16;   ///< from the track's top to a label's top
inline constexpr double kMarkSize = 8;    ///< goal diameter, card height
inline constexpr double kCardWidth = 5;
inline constexpr double kCardRadius = 1;

/// (W − 52) / 2.
double halfWidth(double width);
/// Whether a control `width` wide draws anything: its halves are wider than 10.
bool isDrawable(double width);
/// The track's top edge: H / 2 − 5.
double trackTop(double height);
/// Where the second half starts.
double secondHalfLeft(double halfWidth);
/// The minutes each half shows as played and added in `phase`; absent minutes count as 0,
/// an absent first-half length adds no first-half time.
TimelineMinutes minutes(StockGamePhase phase, std::optional<qint32> minute,
                        std::optional<qint32> firstHalfMinutes);
/// A half starting at `left`, with `played` and `added` minutes; labels count from
/// `firstLabel` (0 or 45). A tick's x is rounded to a whole pixel (halves to even), plus 0.5.
TimelineHalf half(double left, double halfWidth, double top, int played, int added,
                  int firstLabel);
/// The marks of `events` in feed order: a SecondHalf event moves the later ones into the
/// second half; without one every event stays in the first half. Kick-off, half-time,
/// full-time and other events give none. Appends to `out`.
void marks(std::span<const StockGameEvent> events, double halfWidth, double top,
           std::vector<TimelineMark>& out);
/// The whole drawing for a control of `size`.
TimelineLayout layout(QSizeF size, std::optional<qint32> minute, StockGamePhase phase,
                      std::optional<qint32> firstHalfMinutes,
                      std::span<const StockGameEvent> events);

} // namespace TimelineGeometry

} // namespace vexlane
