#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>
#include <QStringList>

#include "ChartData.h"

namespace vexlane {

class ChartLayout;

/// The chart's shown time window and what the pointer does to it: fitted to new data,
/// following a growing series, panned by a drag, zoomed by the wheel around the pointer; and
/// where the pointer read-out and an event's tooltip go. Pure: it draws nothing.
///
/// The window starts at 0 to 0 and takes its first real value when data arrive.
class ChartViewport {
public:
    /// The window never gets narrower than this by zooming in.
    static constexpr double kMinSpan = 60;
    /// Nor wider than this by zooming out (unless it already was).
    static constexpr double kMaxSpan = 7 * 24 * 3600;
    /// Room left after the newest tick when fitting, as a share of the series' span.
    static constexpr double kFitMargin = 0.02;
    static constexpr double kZoomIn = 0.8;
    static constexpr double kZoomOut = 1.25;
    /// An event is explained when the pointer is this close in time or on screen...
    static constexpr double kEventSeconds = 30;
    static constexpr double kEventPixels = 8;
    /// ...and its score (pixels across plus a quarter of the pixels up or down) is below this.
    static constexpr double kEventScore = 40;
    static constexpr double kTooltipLineHeight = 16;

    double viewFrom() const { return m_viewFrom; }
    double viewTo() const { return m_viewTo; }
    void setWindow(double from, double to);

    /// Shows the whole series plus a margin after its newest tick. Without two ticks the
    /// window stays. Returns whether there were ticks to fit.
    bool fit(const ChartData& data);
    /// New data replacing `old`: the same series (same first tick) moves the window along
    /// with its growth while the window reaches its former end, and leaves it where the user
    /// panned it otherwise; anything else is fitted anew.
    void follow(const ChartData& old, const ChartData& now);

    /// The plot's width for pointer arithmetic in a control `width` wide: at least 1.
    static double plotWidth(double width, const ChartData& data);

    /// A left press: the drag begins there, from the current window.
    void beginDrag(QPointF point);
    /// The pointer at `point` while dragging: the window moves with it, its span kept.
    void dragTo(QPointF point, double plotWidth);
    void endDrag();
    bool isDragging() const { return m_dragStart.has_value(); }

    /// One wheel step at x: zooms in (or out) around the time under the pointer, held to
    /// the plot's ends.
    void wheel(double x, double plotLeft, double plotWidth, bool zoomIn);

    /// The pointer over the control, or none once it left.
    void setHover(std::optional<QPointF> point) { m_hover = point; }
    const std::optional<QPointF>& hover() const { return m_hover; }
    /// Where the read-out is drawn: the pointer, while it is inside `plot` (edges
    /// included) and no drag is going on.
    std::optional<QPointF> readoutPoint(const QRectF& plot) const;

    /// The event to explain for the pointer at `point` over time `time`: the one with the
    /// lowest score, the earliest of equal scores; null when none is close enough.
    static const ChartEvent* nearestEvent(const ChartData& data, double time, QPointF point,
                                          const ChartLayout& layout);
    /// The first tick at or after `time`.
    static std::optional<ChartTick> tickAt(const ChartData& data, double time);
    /// The four lines of an event's tooltip.
    static QStringList tooltipLines(const ChartEvent& event, const ChartData& data);
    /// The tooltip's box for lines at most `textWidth` wide with the pointer at `point`:
    /// right of and below the pointer, left of it where it would pass the plot's right edge,
    /// lifted to end 4 px above the plot's bottom.
    static QRectF tooltipBox(QPointF point, double textWidth, const QRectF& plot);

private:
    double m_viewFrom = 0;
    double m_viewTo = 0;
    double m_dragFrom = 0;
    double m_dragTo = 0;
    std::optional<QPointF> m_dragStart;
    std::optional<QPointF> m_hover;
};

} // namespace vexlane
