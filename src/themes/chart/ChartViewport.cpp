/*
 * Holds the visible time range and turns pointer actions into new ranges, each stored through
 * setWindow(). A drag lives between beginDrag() and endDrag(); while it lasts, dragTo() moves the
 * window and readoutPoint() returns nothing. The event and tooltip functions are static and work
 * only from the data, layout and points passed in.
 */
#include "ChartViewport.h"

#include <algorithm>
#include <cmath>

#include "ChartLayout.h"

namespace vexlane {

namespace {

using namespace Qt::StringLiterals;

constexpr double kTooltipPadding = 10;
constexpr double kTooltipOffset = 14;
constexpr double kTooltipBottomGap = 4;
// Must match the number of lines tooltipLines() appends, since the box height is computed from it.
constexpr int kTooltipLines = 4;

// The tick list may be null, and a single tick spans no time to fit a window to.
bool hasSeries(const ChartData& data)
{
    return data.ticks() && data.ticks()->size() > 1;
}

} // namespace

void ChartViewport::setWindow(double from, double to)
{
    m_viewFrom = from;
    m_viewTo = to;
}

bool ChartViewport::fit(const ChartData& data)
{
    if (!hasSeries(data))
        return false;
    const double first = double(data.ticks()->front().time);
    const double last = double(data.ticks()->back().time);
    // Ticks from 1000 to 2000 give a window from 1000 to 2020.
    setWindow(first, last + (last - first) * kFitMargin);
    return true;
}

void ChartViewport::follow(const ChartData& old, const ChartData& now)
{
    if (hasSeries(old) && hasSeries(now) &&
        old.ticks()->front().time == now.ticks()->front().time) {
        const double a = double(old.ticks()->back().time);
        const double b = double(now.ticks()->back().time);
        // If the last tick moves from 2000 to 2030, a window of 1000 to 2020 becomes 1030 to 2050,
        // while one ending at 1900 stays put.
        if (m_viewTo >= a && b > a)
            setWindow(m_viewFrom + (b - a), m_viewTo + (b - a));
        return;
    }
    fit(now);
}

double ChartViewport::plotWidth(double width, const ChartData& data)
{
    const double w = width - ChartLayout::kRightStrip - ChartLayout::leftAxis(data);
    // An infinite or NaN width also gives 1, so callers can divide by the result.
    return std::isfinite(w) ? std::max(1.0, w) : 1.0;
}

// The window is saved with the point, so each move is computed from the press and rounding does
// not add up.
void ChartViewport::beginDrag(QPointF point)
{
    m_dragStart = point;
    m_dragFrom = m_viewFrom;
    m_dragTo = m_viewTo;
}

void ChartViewport::dragTo(QPointF point, double plotWidth)
{
    if (!m_dragStart)
        return;
    // Dragging 50 pixels right on a plot 500 wide with a window of 1000 shifts by 100, towards
    // earlier times.
    const double shift =
        (point.x() - m_dragStart->x()) / std::max(1.0, plotWidth) * (m_dragTo - m_dragFrom);
    setWindow(m_dragFrom - shift, m_dragTo - shift);
}

void ChartViewport::endDrag()
{
    m_dragStart.reset();
}

void ChartViewport::wheel(double x, double plotLeft, double plotWidth, bool zoomIn)
{
    const double pw = std::max(1.0, plotWidth);
    const double share = std::clamp(x - plotLeft, 0.0, pw) / pw;
    const double span = m_viewTo - m_viewFrom;
    const double anchor = m_viewFrom + share * span;
    double next = std::max(span * (zoomIn ? kZoomIn : kZoomOut), kMinSpan);
    // A window already wider than the maximum may shrink or keep its span but not grow; a narrower
    // one stops at the maximum.
    if (next > kMaxSpan)
        next = std::max(kMaxSpan, std::min(span, next));
    // The anchor keeps its share of the window, so the time under the pointer stays there
    // (also for a window of no width, where the share of the span cannot be divided out).
    const double from = anchor - share * next;
    setWindow(from, from + next);
}

std::optional<QPointF> ChartViewport::readoutPoint(const QRectF& plot) const
{
    if (!m_hover || isDragging())
        return std::nullopt;
    const QPointF p = *m_hover;
    if (p.x() < plot.left() || p.x() > plot.right() || p.y() < plot.top() || p.y() > plot.bottom())
        return std::nullopt;
    return p;
}

// The result points into the event list of `data` and is valid only as long as that list.
const ChartEvent* ChartViewport::nearestEvent(const ChartData& data, double time, QPointF point,
                                              const ChartLayout& layout)
{
    const ChartEvent* best = nullptr;
    double bestScore = kEventScore;
    for (const ChartEvent& e : *data.events()) {
        const double across = std::abs(layout.x(double(e.time)) - point.x());
        // An event is passed over only when it is far both in time and on screen. One 10 pixels
        // across and 40 down scores 20.
        if (std::abs(double(e.time) - time) > kEventSeconds && across > kEventPixels)
            continue;
        const double score = across + 0.25 * std::abs(layout.y(e.price) - point.y());
        if (score < bestScore) {
            best = &e;
            bestScore = score;
        }
    }
    return best;
}

std::optional<ChartTick> ChartViewport::tickAt(const ChartData& data, double time)
{
    if (!data.ticks())
        return std::nullopt;
    // Takes the first match in list order, which is the earliest one only while the ticks are
    // sorted by time.
    for (const ChartTick& tick : *data.ticks()) {
        if (double(tick.time) >= time)
            return tick;
    }
    return std::nullopt;
}

QStringList ChartViewport::tooltipLines(const ChartEvent& event, const ChartData& data)
{
    QStringList lines;
    lines.reserve(kTooltipLines);
    lines.append(event.text);
    lines.append(u"Price "_s + ChartLayout::priceText(event.price));
    const std::optional<ChartTick> tick = tickAt(data, double(event.time));
    // Without a tick an empty line is added, keeping the count at four.
    lines.append(tick ? u"BACK "_s + ChartLayout::priceText(tick->back) + u" \u00B7 LAY "_s +
                            ChartLayout::priceText(tick->lay)
                      : QString());
    lines.append(ChartLayout::elapsed(double(event.time), data.kickoff()));
    return lines;
}

QRectF ChartViewport::tooltipBox(QPointF point, double textWidth, const QRectF& plot)
{
    const double width = textWidth + 2 * kTooltipPadding;
    const double height = kTooltipLines * kTooltipLineHeight + kTooltipPadding;
    double x = point.x() + kTooltipOffset;
    // With text 100 wide, the pointer at 400 and the plot ending at 500, 414 + 120 would pass the
    // edge, so the box goes from 266 to 386, again 14 from the pointer.
    if (x + width > plot.right())
        x = point.x() - textWidth - kTooltipOffset - 2 * kTooltipPadding;
    const double y =
        std::min(point.y() + kTooltipOffset, plot.bottom() - height - kTooltipBottomGap);
    return QRectF(x, y, width, height);
}

} // namespace vexlane
