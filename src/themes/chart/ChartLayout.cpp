/*
 * Turns chart data, a control size and a time window into pixel geometry and label texts. The
 * constructor fixes the plot rectangle first, then the value ranges, then the grid steps derived
 * from them; when the data, size or window is unfit it stops early, leaving default ranges and
 * isDrawable() false. The other methods compute their results on demand from these stored values
 * and do not alter them. Series become polylines in figures(), which splits them at gaps and thins
 * them with ColumnReducer. The scans for ranges and last values stop at the first time past the
 * window, so ticks and points must be in ascending time.
 */
#include "ChartLayout.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QStringBuilder>

#include "base/format/Format.h"

namespace vexlane {

namespace {

using namespace Qt::StringLiterals;

// Headroom above and below the visible values, as a share of their spread. kMinPricePad is the
// floor that keeps a flat price series from giving a range of zero height.
constexpr double kPricePadShare = 0.08;
constexpr double kMinPricePad = 0.005;
// The same floor for the secondary scale, taken relative to its highest value so that it suits a
// scale of any magnitude.
constexpr double kSecondaryMinPadShare = 0.0001;
// Pixels aimed at between grid lines; the real spacing differs because the steps are rounded to
// convenient values.
constexpr double kPriceLineSpacing = 48;
constexpr double kTimeLineSpacing = 110;
// Up to 2 h, then 4 h, 6 h, 12 h, 1 d and 2 d, so that long windows are labelled across;
// 7 d beyond.
constexpr double kTimeSteps[] = {15,   30,   60,    120,   300,   600,   900,   1800,
                                 3600, 7200, 14400, 21600, 43200, 86400, 172800};
constexpr double kLongestTimeStep = 604800;
// Times beyond this many seconds from the epoch have no clock text.
constexpr double kLatestClockTime = 1e13;

// NaN fails the first test and infinity the second, so a value that passes can go into ranges and
// coordinates.
bool isPrice(double v)
{
    return v > 0 && std::isfinite(v);
}

bool inWindow(double time, double from, double to)
{
    return from <= time && time <= to;
}

/// Lowest and highest of the values added.
class Extent {
public:
    void add(double v)
    {
        // The first value replaces the initial zeros; otherwise the minimum of a set of prices
        // would stay at 0.
        m_lo = m_empty ? v : std::min(m_lo, v);
        m_hi = m_empty ? v : std::max(m_hi, v);
        m_empty = false;
    }
    /// The values above zero of the points from `from` to `to` (a sorted list: the scan
    /// stops after `to`).
    void addValues(const ChartList<ChartPoint>& points, double from, double to)
    {
        if (!points)
            return;
        for (const ChartPoint& point : *points) {
            if (double(point.time) > to)
                break;
            if (double(point.time) >= from && isPrice(point.value))
                add(point.value);
        }
    }
    bool empty() const { return m_empty; }
    double lo() const { return m_lo; }
    double hi() const { return m_hi; }

private:
    bool m_empty = true;
    double m_lo = 0;
    double m_hi = 0;
};

/// Thins a run of points for drawing: of the points that fall into one pixel column it
/// keeps the first, the lowest, the highest and the last, in their order. The stroked line
/// looks the same, and a long series costs no more than the plot has columns.
class ColumnReducer {
public:
    void add(QPointF p, QPolygonF& figure)
    {
        const double column = std::floor(p.x());
        if (m_count > 0 && column == m_column) {
            // Screen y grows downwards, so the "low" point is the one nearest the top. The strict
            // comparisons keep the earliest of equal points.
            if (p.y() < m_low.y()) {
                m_low = p;
                m_lowAt = m_count;
            }
            if (p.y() > m_high.y()) {
                m_high = p;
                m_highAt = m_count;
            }
            m_last = p;
            ++m_count;
            return;
        }
        // A point in another column closes the one before it. On the first point of a run nothing
        // has been gathered and this call does nothing.
        finish(figure);
        m_column = column;
        m_first = m_low = m_high = m_last = p;
        m_lowAt = m_highAt = 0;
        m_count = 1;
    }

    /// Writes out the column being gathered.
    void finish(QPolygonF& figure)
    {
        if (m_count == 0)
            return;
        figure.append(m_first);
        const bool lowFirst = m_lowAt <= m_highAt;
        // The two extremes are put in order of arrival, so the line still runs forward in time.
        const std::pair<const QPointF*, int> middle[] = {
            {lowFirst ? &m_low : &m_high, lowFirst ? m_lowAt : m_highAt},
            {lowFirst ? &m_high : &m_low, lowFirst ? m_highAt : m_lowAt}};
        int written = 0;
        for (const auto& [point, at] : middle) {
            // An extreme that is also the first or last point, or the same point as the other
            // extreme, is not written twice. With y values 5, 9, 4, 2, 6 the high is at 1 and the
            // low at 3, so 5, 9, 2, 6 are kept and 4 is dropped.
            if (at > written && at < m_count - 1) {
                figure.append(*point);
                written = at;
            }
        }
        if (m_count > 1)
            figure.append(m_last);
        // Lets one reducer serve several figures: the next point starts a new column even if it
        // falls into the same pixel as the closed run.
        m_count = 0;
    }

private:
    double m_column = 0;
    QPointF m_first, m_low, m_high, m_last;
    int m_lowAt = 0;
    int m_highAt = 0;
    int m_count = 0;
};

// The difference is tested as well, since two finite bounds can lie so far apart that it
// overflows. A maximum above the minimum keeps y() and y2() from dividing by zero.
bool isUsable(const ChartRange& r)
{
    return std::isfinite(r.min) && std::isfinite(r.max) && r.max > r.min &&
           std::isfinite(r.max - r.min);
}

} // namespace

ChartLayout::ChartLayout(const ChartData& data, QSizeF size, double viewFrom, double viewTo)
    : m_data(data), m_viewFrom(viewFrom), m_viewTo(viewTo)
{
    const double left = leftAxis(data);
    m_plot = QRectF(left, 0, size.width() - kRightStrip - left, size.height() - kBottomStrip);

    const bool enoughData = data.ticks() && data.ticks()->size() >= 2;
    const bool enoughRoom =
        size.width() > kMinWidth && size.height() > kMinHeight && size.width() > left + kMinWidth;
    const double span = viewTo - viewFrom;
    const bool window =
        std::isfinite(viewFrom) && std::isfinite(viewTo) && span > 0 && std::isfinite(span);
    // The plot rectangle is already set here, while the ranges and steps keep their defaults.
    if (!enoughData || !enoughRoom || !window)
        return;

    m_price = priceRange(data, viewFrom, viewTo);
    // Must be settled before the secondary range, which is widened to include it.
    const std::optional<double>& ref = data.secondaryReference();
    if (hasSecondary(data) && ref && isPrice(*ref))
        m_reference = ref;
    // Without a secondary series both inputs are empty and the range becomes 0 to 1, which counts
    // as usable, so the price chart can still be drawn.
    m_secondaryRange = secondaryRange(hasSecondary(data) ? data.secondary() : nullptr, m_reference,
                                      viewFrom, viewTo);
    // At least two divisions, even on a low plot. For example, a height of 240 gives 5; a price
    // range of 1.16 then asks for steps of 0.232, which niceStep() turns into 0.2.
    const double divisions = std::max(2.0, m_plot.height() / kPriceLineSpacing);
    m_priceStep = niceStep((m_price.max - m_price.min) / divisions);
    m_secondaryStep = niceStep((m_secondaryRange.max - m_secondaryRange.min) / divisions);
    m_timeStep = timeStep(span / std::max(2.0, m_plot.width() / kTimeLineSpacing));
    m_drawable = isUsable(m_price) && isUsable(m_secondaryRange);
}

double ChartLayout::x(double time) const
{
    // Not clamped: a time outside the window gives an x outside the plot.
    return m_plot.left() + (time - m_viewFrom) / (m_viewTo - m_viewFrom) * m_plot.width();
}

double ChartLayout::y(double price) const
{
    return m_plot.bottom() - (price - m_price.min) / (m_price.max - m_price.min) * m_plot.height();
}

double ChartLayout::y2(double value) const
{
    const ChartRange& r = m_secondaryRange;
    return m_plot.bottom() - (value - r.min) / (r.max - r.min) * m_plot.height();
}

double ChartLayout::timeAt(double x) const
{
    // Inverts x(), just as priceAt() and secondaryAt() invert y() and y2(); it divides by the plot
    // size, so it needs a plot that is not empty.
    return m_viewFrom + (x - m_plot.left()) / m_plot.width() * (m_viewTo - m_viewFrom);
}

double ChartLayout::priceAt(double y) const
{
    return m_price.min + (m_plot.bottom() - y) / m_plot.height() * (m_price.max - m_price.min);
}

double ChartLayout::secondaryAt(double y) const
{
    const ChartRange& r = m_secondaryRange;
    return r.min + (m_plot.bottom() - y) / m_plot.height() * (r.max - r.min);
}

std::vector<QRectF> ChartLayout::bands() const
{
    std::vector<QRectF> out;
    for (const ChartBand& band : *m_data.suspended()) {
        // Clipping to the plot makes x1 reach or pass x2 for a band wholly outside the window, and
        // for one that ends before it starts, so the test below drops both.
        const double x1 = std::max(m_plot.left(), x(double(band.from)));
        const double x2 = std::min(m_plot.right(), x(double(band.to)));
        if (x1 < x2)
            out.emplace_back(x1, m_plot.top(), std::max(2.0, x2 - x1), m_plot.height());
    }
    return out;
}

std::vector<ChartGridLine> ChartLayout::valueGrid(const ChartRange& range, double step,
                                                  bool secondary) const
{
    std::vector<ChartGridLine> out;
    // The first multiple of the step inside the range: from 1.92 with a step of 0.2 the grid
    // starts at 2.0.
    double v = std::ceil(range.min / step) * step;
    for (int i = 0; v <= range.max && i < kMaxGridLines; ++i, v += step) {
        out.push_back(
            {v, secondary ? y2(v) : y(v), secondary ? secondaryText(v, step) : priceText(v)});
    }
    return out;
}

std::vector<ChartGridLine> ChartLayout::priceGrid() const
{
    return valueGrid(m_price, m_priceStep, false);
}

std::vector<ChartGridLine> ChartLayout::secondaryGrid() const
{
    if (!hasSecondary(m_data))
        return {};
    return valueGrid(m_secondaryRange, m_secondaryStep, true);
}

std::vector<ChartGridLine> ChartLayout::timeGrid() const
{
    std::vector<ChartGridLine> out;
    // Lines fall on whole steps from kick-off, or from the epoch without one. With kick-off at
    // 1000, a window from 1130 and a step of 60, the first line is at 1180, labelled 3'.
    const double k = double(m_data.kickoff().value_or(0));
    double t = k + std::ceil((m_viewFrom - k) / m_timeStep) * m_timeStep;
    for (int i = 0; t <= m_viewTo && i < kMaxGridLines; ++i, t += m_timeStep)
        out.push_back({t, x(t), elapsed(t, m_data.kickoff())});
    return out;
}

// Builds one polygon for each unbroken run. A run ends at an item without a price, at one too far
// outside the window, or where two successive times are more than kJoinGap apart.
template <typename T, typename Value, typename YMap>
std::vector<QPolygonF> ChartLayout::figures(const std::vector<T>& items, Value value,
                                            YMap ymap) const
{
    std::vector<QPolygonF> out;
    ColumnReducer run;
    bool open = false;
    const T* previous = nullptr;
    for (const T& item : items) {
        const double v = value(item);
        const double t = double(item.time);
        // Uses the previous item, so it must come before that pointer moves on. Times 0, 30 and 61
        // join the first two points, and the third starts a new figure.
        const bool gap = open && t - double(previous->time) > kJoinGap;
        // Points a little outside the window are kept so that the line reaches the plot's edges;
        // they do not count towards the price range and may lie above or below the plot.
        const bool skip = !isPrice(v) || t < m_viewFrom - kLineMargin || t > m_viewTo + kLineMargin;
        previous = &item;
        if (gap || skip) {
            // The reducer still holds the last column, which has to be written before another
            // figure is opened.
            if (open)
                run.finish(out.back());
            open = false;
        }
        if (skip)
            continue;
        if (!open)
            out.emplace_back();
        run.add(QPointF(x(t), ymap(v)), out.back());
        open = true;
    }
    if (open)
        run.finish(out.back());
    return out;
}

std::vector<QPolygonF> ChartLayout::backFigures() const
{
    // The tick list is dereferenced unchecked here and in layFigures(), so both need data with
    // ticks, as isDrawable() guarantees.
    return figures(
        *m_data.ticks(), [](const ChartTick& t) { return t.back; },
        [this](double v) { return y(v); });
}

std::vector<QPolygonF> ChartLayout::layFigures() const
{
    return figures(
        *m_data.ticks(), [](const ChartTick& t) { return t.lay; },
        [this](double v) { return y(v); });
}

bool ChartLayout::hasLine() const
{
    return m_data.line() && m_data.line()->size() > 1;
}

std::vector<QPolygonF> ChartLayout::lineFigures() const
{
    if (!hasLine())
        return {};
    return figures(
        *m_data.line(), [](const ChartPoint& p) { return p.value; },
        [this](double v) { return y(v); });
}

std::vector<QPolygonF> ChartLayout::secondaryFigures() const
{
    if (!hasSecondary(m_data))
        return {};
    return figures(
        *m_data.secondary(), [](const ChartPoint& p) { return p.value; },
        [this](double v) { return y2(v); });
}

std::vector<ChartMarker> ChartLayout::markers() const
{
    std::vector<ChartMarker> out;
    for (const ChartEvent& e : *m_data.events()) {
        if (!inWindow(double(e.time), m_viewFrom, m_viewTo) || !std::isfinite(e.price))
            continue;
        out.push_back(
            {QPointF(x(double(e.time)), y(e.price)), e.kind, e.kind == ChartEventKind::Filled});
    }
    return out;
}

std::optional<ChartTick> ChartLayout::lastVisibleTick() const
{
    std::optional<ChartTick> last;
    if (!m_data.ticks())
        return last;
    for (const ChartTick& tick : *m_data.ticks()) {
        if (double(tick.time) > m_viewTo)
            break;
        // Prices are not looked at: the last tick may lack one or both sides, which the callers
        // test for themselves.
        if (double(tick.time) >= m_viewFrom)
            last = tick;
    }
    return last;
}

std::optional<ChartPoint> ChartLayout::lastVisible(const ChartList<ChartPoint>& points) const
{
    std::optional<ChartPoint> last;
    if (!points)
        return last;
    for (const ChartPoint& point : *points) {
        if (double(point.time) > m_viewTo)
            break;
        // Unlike lastVisibleTick(), this passes over points without a value and keeps the latest
        // one that has one.
        if (double(point.time) >= m_viewFrom && isPrice(point.value))
            last = point;
    }
    return last;
}

std::vector<ChartTag> ChartLayout::lastValueTags() const
{
    std::vector<ChartTag> out;
    const std::optional<ChartTick> tick = lastVisibleTick();
    if (!tick)
        return out;
    double yl = y(tick->lay);
    double yb = y(tick->back);
    const bool hasLay = isPrice(tick->lay);
    const bool hasBack = isPrice(tick->back);
    // Lay normally has the higher price and so the smaller y. With lay at 100 and back at 106 the
    // middle is 103 and the tags move to 93.5 and 112.5. A lay below the back gives a negative
    // difference, so its tag is still put on top.
    if (hasLay && hasBack && yb - yl < kTagGap) {
        const double middle = (yl + yb) / 2;
        yl = middle - kTagGap / 2;
        yb = middle + kTagGap / 2;
    }
    if (hasLay)
        out.push_back({yl, priceText(tick->lay), ChartBrush::Lay});
    if (hasBack)
        out.push_back({yb, priceText(tick->back), ChartBrush::Back});
    return out;
}

bool ChartLayout::clearOfValueTags(double top, double bottom) const
{
    for (const ChartTag& tag : lastValueTags()) {
        if (top < tag.y + kTagHeight / 2 && bottom > tag.y - kTagHeight / 2)
            return false;
    }
    return true;
}

bool ChartLayout::clearOfSecondaryTag(double top, double bottom) const
{
    const std::optional<ChartLeftTag> tag = secondaryTag();
    if (!tag)
        return true;
    const double tagTop = tag->y - kTagHeight / 2;
    // The second line extends the tag downwards only: it spans y - 9 to y + 23 with a deviation
    // and y - 9 to y + 9 without.
    const double tagBottom = tagTop + (tag->second.isEmpty() ? kTagHeight : kTwoLineTagHeight);
    return top >= tagBottom || bottom <= tagTop;
}

std::optional<ChartLeftTag> ChartLayout::secondaryTag() const
{
    if (!hasSecondary(m_data))
        return std::nullopt;
    const std::optional<ChartPoint> last = lastVisible(m_data.secondary());
    if (!last)
        return std::nullopt;
    return ChartLeftTag{y2(last->value), secondaryText(last->value, m_secondaryStep),
                        deviation(last->value, m_reference)};
}

ChartLegend ChartLayout::legend(const std::function<double(const QString&)>& width) const
{
    constexpr double kSwatchAndGap = 18;
    constexpr double kItemGap = 16;
    ChartLegend legend;
    const double left = m_plot.left();
    legend.items.push_back({left + 10, u"BACK"_s, ChartBrush::Back});
    legend.items.push_back({left + 80, u"LAY"_s, ChartBrush::Lay});
    double x = left + 140;
    auto add = [&](const QString& label, ChartBrush brush) {
        legend.items.push_back({x, label, brush});
        // Each added item moves the next one on by its swatch, its measured label and a gap: a
        // label 40 wide advances x by 74. The spread takes the final x, so it has to be placed
        // after the items.
        x += kSwatchAndGap + width(label) + kItemGap;
    };
    if (hasLine())
        add(m_data.lineLabel().value_or(u"LINE"_s), ChartBrush::Line);
    if (hasSecondary(m_data))
        add(m_data.secondaryLabel().value_or(u"SECONDARY"_s), ChartBrush::Secondary);
    const std::optional<ChartTick> tick = lastVisibleTick();
    if (tick && isPrice(tick->back) && isPrice(tick->lay)) {
        legend.spread = spreadText(tick->back, tick->lay);
        legend.spreadX = x;
    }
    return legend;
}

std::optional<double> ChartLayout::kickoffX() const
{
    if (!m_data.kickoff())
        return std::nullopt;
    return x(double(*m_data.kickoff()));
}

double ChartLayout::timeLabelLeft(double position, double labelWidth)
{
    return std::max(0.0, position - labelWidth / 2);
}

double ChartLayout::leftAxis(const ChartData& data)
{
    return hasSecondary(data) ? kLeftStrip : 0;
}

bool ChartLayout::hasSecondary(const ChartData& data)
{
    // A single point makes no line, so it also gets no left strip, scale, tag or legend item.
    return data.secondary() && data.secondary()->size() > 1;
}

ChartRange ChartLayout::priceRange(const ChartData& data, double from, double to)
{
    Extent extent;
    if (data.ticks()) {
        for (const ChartTick& tick : *data.ticks()) {
            if (double(tick.time) > to)
                break;
            if (double(tick.time) < from)
                continue;
            if (isPrice(tick.back))
                extent.add(tick.back);
            if (isPrice(tick.lay))
                extent.add(tick.lay);
        }
    }
    extent.addValues(data.line(), from, to);
    if (extent.empty())
        return {0, 1};
    // Prices from 2.00 to 3.00 give 1.92 to 3.08; from 2.00 to 2.02 the share would be only
    // 0.0016, so the floor applies and gives 1.995 to 2.025.
    const double pad = std::max(kMinPricePad, (extent.hi() - extent.lo()) * kPricePadShare);
    return {extent.lo() - pad, extent.hi() + pad};
}

ChartRange ChartLayout::secondaryRange(const ChartList<ChartPoint>& points,
                                       std::optional<double> reference, double from, double to)
{
    Extent extent;
    // Counted like a visible value, so the reference always lies within the scale.
    if (reference && isPrice(*reference))
        extent.add(*reference);
    extent.addValues(points, from, to);
    if (extent.empty())
        return {0, 1};
    const double pad = std::max((extent.hi() - extent.lo()) * kPricePadShare,
                                std::abs(extent.hi()) * kSecondaryMinPadShare);
    return {extent.lo() - pad, extent.hi() + pad};
}

double ChartLayout::niceStep(double x)
{
    // Written as a negation so that NaN takes this branch too.
    if (!(x > 0))
        return 0.01;
    if (!std::isfinite(x))
        return x;
    // Splits x into a power of ten and a factor from 1 up to 10: 0.04 is 4 times 0.01, the factor
    // becomes 5 and the step 0.05. A factor of 7 or more moves up to the next power of ten.
    const double magnitude = std::pow(10.0, std::floor(std::log10(x)));
    const double r = x / magnitude;
    const double factor = r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10;
    return std::max(0.001, magnitude * factor);
}

double ChartLayout::timeStep(double x)
{
    for (double step : kTimeSteps) {
        if (step >= x)
            return step;
    }
    return kLongestTimeStep;
}

QString ChartLayout::elapsed(double time, std::optional<qint64> kickoff)
{
    if (!std::isfinite(time))
        return {};
    if (!kickoff) {
        // Clamped before the cast, because converting a double outside the range of qint64 is
        // undefined.
        const double whole = std::trunc(std::clamp(time, -kLatestClockTime, kLatestClockTime));
        return QDateTime::fromSecsSinceEpoch(qint64(whole), Qt::LocalTime).toString(u"HH:mm:ss"_s);
    }
    // Rounded half to even, as the rounding mode in force does.
    const double s = std::nearbyint(time - double(*kickoff));
    // Splitting the magnitude, already rounded to whole seconds, keeps the seconds below 60 and
    // the sign apart: -65 becomes −1'05'', and 59.6 becomes 1' rather than 0'60''.
    const double a = std::abs(s);
    const double minutes = std::floor(a / 60);
    const int seconds = int(a - minutes * 60);
    QString text = s < 0 ? u"\u2212"_s : QString();
    text += QString::number(minutes, 'f', 0) + u'\'';
    if (seconds != 0)
        text += QString::number(seconds).rightJustified(2, u'0') + u"''"_s;
    return text;
}

QString ChartLayout::priceText(double price)
{
    return formatDouble(price, u"0.00");
}

QString ChartLayout::pointerPriceText(double price)
{
    return formatDouble(price, u"0.000");
}

QString ChartLayout::secondaryText(double value, double step)
{
    // Decimals follow the grid step, so a step of 0.5 shows one and a step of 20 none.
    return formatDouble(value, step >= 1 ? u"0" : step >= 0.1 ? u"0.0" : u"0.00");
}

QString ChartLayout::deviation(double value, std::optional<double> reference)
{
    if (!reference)
        return {};
    // The format has separate parts for positive, negative and zero. A value of 55 against a
    // reference of 50 gives +10.00%. The reference must not be zero; m_reference is only set when
    // above zero.
    return formatDouble((value / *reference - 1) * 100, u"+0.00;\u22120.00;0.00") + u'%';
}

QString ChartLayout::spreadText(double back, double lay)
{
    // Rounding absorbs the binary error of the subtraction: 2.02 less 2.00, times 100, is not
    // exactly 2 but still reads as 2 ticks.
    return u"Spread "_s % formatDouble(std::nearbyint((lay - back) * 100), u"0") % u" ticks"_s;
}

} // namespace vexlane
