#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include "ChartData.h"

namespace vexlane {

/// A vertical range of the chart, lowest to highest.
struct ChartRange {
    double min = 0;
    double max = 1;

    friend bool operator==(const ChartRange&, const ChartRange&) = default;
};

/// One line of a grid: its value (price, value or time), where it lies on screen (y for a
/// price or value, x for a time) and its label.
struct ChartGridLine {
    double value = 0;
    double position = 0;
    QString label;
};

/// The brushes a chart part is drawn with; the painter maps them to colours.
enum class ChartBrush { Back, Lay, Line, Secondary, Label };

/// One item of the legend: a swatch at (x, top + 13) and its label at (x + 18, top + 8).
struct ChartLegendItem {
    double x = 0;
    QString label;
    ChartBrush brush = ChartBrush::Label;
};

/// The legend along the top of the plot, and the spread text after its items.
struct ChartLegend {
    std::vector<ChartLegendItem> items;
    std::optional<QString> spread; // "Spread 2 ticks", at (spreadX, top + 8)
    double spreadX = 0;
};

/// A marker of a trading event: a dot, and a ring around it for a fill.
struct ChartMarker {
    QPointF centre;
    ChartEventKind kind = ChartEventKind::Placed;
    bool ring = false;
};

/// A value tag in the right strip, centred on `y`.
struct ChartTag {
    double y = 0;
    QString text;
    ChartBrush brush = ChartBrush::Back;
};

/// A value tag in the left strip: the secondary value and, with a reference, its deviation.
struct ChartLeftTag {
    double y = 0;
    QString text;
    QString second; // empty: a one-line tag
};

/// Where everything of one drawing of the chart goes, for a control of a given size showing
/// the time window [viewFrom, viewTo]: the plot rectangle, the scales and their grids, the
/// series as runs of joined points, the bands, markers, tags and legend. Pure: it draws
/// nothing.
///
/// The plot leaves a 64 px strip at its right for price labels and tags, 26 px below it for
/// time labels, and with a secondary series a 64 px strip at its left for that scale.
class ChartLayout {
public:
    static constexpr double kRightStrip = 64;
    static constexpr double kBottomStrip = 26;
    static constexpr double kLeftStrip = 64;
    /// A control must be wider than this (plus the left strip) and higher than
    /// kMinHeight to show more than its background.
    static constexpr double kMinWidth = 84;
    static constexpr double kMinHeight = 46;
    /// Consecutive points further apart than this are not joined.
    static constexpr double kJoinGap = 30;
    /// Points further than this outside the window are left out of the lines.
    static constexpr double kLineMargin = 60;
    /// Tags of the last back and lay prices are kept at least this far apart.
    static constexpr double kTagGap = 19;
    /// A one-line value tag's height, centred on its value.
    static constexpr double kTagHeight = 18;
    /// A two-line tag's height, its first line centred on its value.
    static constexpr double kTwoLineTagHeight = 32;
    /// No grid has more lines than this, whatever the window or the prices.
    static constexpr int kMaxGridLines = 200;

    ChartLayout(const ChartData& data, QSizeF size, double viewFrom, double viewTo);

    /// Whether the chart draws more than its background: two ticks or more, a control large
    /// enough, a window and ranges of positive, finite width.
    bool isDrawable() const { return m_drawable; }

    const ChartData& data() const { return m_data; }
    double viewFrom() const { return m_viewFrom; }
    double viewTo() const { return m_viewTo; }
    const QRectF& plot() const { return m_plot; }
    const ChartRange& priceRange() const { return m_price; }
    const ChartRange& secondaryRange() const { return m_secondaryRange; }
    /// The opening reference, when the secondary series is shown and has one above zero.
    const std::optional<double>& reference() const { return m_reference; }
    double priceStep() const { return m_priceStep; }
    double secondaryStep() const { return m_secondaryStep; }
    double timeStep() const { return m_timeStep; }

    /// Time to x, price to y, secondary value to y.
    double x(double time) const;
    double y(double price) const;
    double y2(double value) const;
    /// The reverse, for the pointer read-out.
    double timeAt(double x) const;
    double priceAt(double y) const;
    double secondaryAt(double y) const;

    std::vector<QRectF> bands() const;
    std::vector<ChartGridLine> priceGrid() const;
    std::vector<ChartGridLine> timeGrid() const;
    /// The secondary scale's labels (empty without a secondary series).
    std::vector<ChartGridLine> secondaryGrid() const;

    /// The back or lay history as runs of joined points.
    std::vector<QPolygonF> backFigures() const;
    std::vector<QPolygonF> layFigures() const;
    /// The extra line (price scale) and the secondary series (its own scale); empty when
    /// absent or of one point.
    std::vector<QPolygonF> lineFigures() const;
    std::vector<QPolygonF> secondaryFigures() const;
    /// Whether the extra line is drawn.
    bool hasLine() const;

    std::vector<ChartMarker> markers() const;
    /// The last tick in the window.
    std::optional<ChartTick> lastVisibleTick() const;
    /// The last point in the window with a value above zero.
    std::optional<ChartPoint> lastVisible(const ChartList<ChartPoint>& points) const;
    /// The tags of the last visible lay and back prices, lay first, kept kTagGap apart
    /// around their middle; a side without a price has no tag.
    std::vector<ChartTag> lastValueTags() const;
    /// Whether a price label from `top` to `bottom` stands clear of the last-value tags,
    /// which are drawn over the labels: one they would cover in part is left out.
    bool clearOfValueTags(double top, double bottom) const;
    /// The same for a label of the secondary scale and the secondary series' tag.
    bool clearOfSecondaryTag(double top, double bottom) const;
    std::optional<ChartLeftTag> secondaryTag() const;
    /// `width` measures a label as drawn.
    ChartLegend legend(const std::function<double(const QString&)>& width) const;
    /// The kick-off line's x, when there is a kick-off.
    std::optional<double> kickoffX() const;

    /// 64 with a secondary series, else 0.
    static double leftAxis(const ChartData& data);
    /// Where a time label `labelWidth` wide starts: centred under its line at `position`,
    /// but never past the control's left edge (the first line may lie at the very left).
    static double timeLabelLeft(double position, double labelWidth);
    /// Whether the secondary series is drawn: it holds more than one point.
    static bool hasSecondary(const ChartData& data);
    static ChartRange priceRange(const ChartData& data, double from, double to);
    static ChartRange secondaryRange(const ChartList<ChartPoint>& points,
                                     std::optional<double> reference, double from, double to);
    /// A step of 1, 2 or 5 times a power of ten near `x`; 0.01 for x <= 0, at least 0.001.
    static double niceStep(double x);
    /// The first of 15 s, 30 s, 1, 2, 5, 10, 15, 30 and 60 minutes that is at least `x`,
    /// else 2 hours.
    static double timeStep(double x);
    /// Minutes and seconds from kick-off ("2'05''", "−1'"), or the local clock time
    /// "HH:mm:ss" without one.
    static QString elapsed(double time, std::optional<qint64> kickoff);
    static QString priceText(double price);        // "0.00"
    static QString pointerPriceText(double price); // "0.000"
    static QString secondaryText(double value, double step);
    /// "+10.00%", "−10.00%", "0.00%"; empty without a reference.
    static QString deviation(double value, std::optional<double> reference);
    /// "Spread 2 ticks": the difference in hundredths, rounded half to even.
    static QString spreadText(double back, double lay);

private:
    template <typename T, typename Value, typename YMap>
    std::vector<QPolygonF> figures(const std::vector<T>& items, Value value, YMap ymap) const;
    std::vector<ChartGridLine> valueGrid(const ChartRange& range, double step,
                                         bool secondary) const;

    ChartData m_data; // a copy shares the lists: cheap, and safe from temporaries
    double m_viewFrom = 0;
    double m_viewTo = 0;
    QRectF m_plot;
    ChartRange m_price;
    ChartRange m_secondaryRange;
    std::optional<double> m_reference;
    double m_priceStep = 0.01;
    double m_secondaryStep = 0.01;
    double m_timeStep = 15;
    bool m_drawable = false;
};

} // namespace vexlane
