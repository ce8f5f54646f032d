#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPointF>

#include "ChartLayout.h"

class QPainter;

namespace vexlane {

class ThemeRegistry;

/// The colours of one drawing of the chart: four from the theme, read afresh for every
/// drawing, and the fixed colours of the series, markers and tag texts.
struct ChartColours {
    QColor label = QColor(0x80, 0x80, 0x80);   // labels, legend, kick-off, crosshair
    QColor border = QColor(0x69, 0x69, 0x69);  // grid and axis lines
    QColor readout = QColor(0x69, 0x69, 0x69); // pointer tags, time box, tooltip
    QColor suspended = QColor(Qt::transparent);
    /// Text on the read-out's ground: white, dark when the theme's ground is light.
    QColor readoutText = QColor(Qt::white);

    /// The theme's colours in its current variant; a missing key keeps the fallback above.
    static ChartColours fromTheme(const ThemeRegistry& theme);

    QColor brush(ChartBrush brush) const;
    static QColor eventColour(ChartEventKind kind);
    static QColor tagText() { return QColor(Qt::white); }
    /// The text colour on a tag or box filled with `fill`.
    QColor textOn(const QColor& fill) const { return fill == readout ? readoutText : tagText(); }

    bool operator==(const ChartColours&) const = default;
};

/// Draws one chart, laid out by a ChartLayout, with a QPainter: suspended periods, grids and
/// labels, axes, the secondary scale, then clipped to the plot the kick-off and reference
/// lines, the series and the markers, then the value tags, the legend and the pointer
/// read-out. A layout that is not drawable draws nothing.
class ChartPainter {
public:
    ChartPainter(QPainter& painter, const ChartLayout& layout, const ChartColours& colours);

    /// `readout`: the pointer, when its read-out is shown. The same as paintChart() and then
    /// paintReadout() over it.
    void paint(std::optional<QPointF> readout);
    /// Everything but the pointer's read-out: what changes only with the data, the window,
    /// the size or the colours.
    void paintChart();
    /// The pointer's read-out alone, drawn over the chart.
    void paintReadout(QPointF readout);

    /// The chart's text font and its width of `text`.
    static QFont font();
    double width(const QString& text) const { return m_metrics.horizontalAdvance(text); }

private:
    /// Runs `draw` with the chart's painter state (antialiasing, font), restored after.
    template <typename Draw> void drawn(Draw draw);
    void text(double x, double y, const QString& text, const QColor& colour);
    void rightAlignedText(double right, double y, const QString& text, const QColor& colour);
    void line(QPointF a, QPointF b, const QColor& colour, bool dashed = false);
    /// `r` filled with `colour` a few scan lines at a time (see kRowsAtOnce).
    void fillInRows(const QRectF& r, const QColor& colour);
    void series(const std::vector<QPolygonF>& figures, const QColor& colour);
    void tag(double y, const QString& text, const QColor& fill);
    void leftTag(double y, const QString& text, const QColor& fill, const QString& second);
    void grids();
    void insidePlot();
    void legend();
    void readout(QPointF point);
    void tooltip(QPointF point, const ChartEvent& event);

    QPainter& m_painter;
    const ChartLayout& m_layout;
    const ChartColours& m_colours;
    QFont m_font;
    QFontMetricsF m_metrics;
};

} // namespace vexlane
