/*
 * Turns a finished ChartLayout into QPainter calls: positions come from the layout, colours from a
 * ChartColours record. The entry points draw inside drawn(), which skips a layout that cannot be
 * drawn and sets the antialiasing and font that the text helpers and their width measurements
 * count on. The chart itself is painted back to front, so the order of the steps decides what
 * covers what. The read-out is a separate pass over it and can be repeated without the chart. The
 * helpers set their own pen and brush, so none depends on what the one before left in the painter.
 */
#include "ChartPainter.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include "ChartViewport.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {

namespace {

using namespace Qt::StringLiterals;

constexpr int kFontPixels = 11;
constexpr double kSeriesWidth = 2;
constexpr double kRingWidth = 1.5;
constexpr double kRingRadius = 7;
constexpr double kDotRadius = 4;
constexpr double kLabelGap = 8;   // labels and tag texts from the plot's edges
constexpr double kLabelRaise = 7; // a label's top above the line it names
constexpr double kTimeLabelDrop = 6;
constexpr double kTagWidth = 62;
// Both tag heights are taken from ChartLayout, so a change there also changes the boxes drawn
// here.
constexpr double kTagHeight = ChartLayout::kTagHeight;
constexpr double kTwoLineTagHeight = ChartLayout::kTwoLineTagHeight;
constexpr double kTagRadius = 2;
constexpr double kTooltipRadius = 4;
constexpr double kTimeBoxHeight = 24;
constexpr double kTimeBoxPadding = 6;
constexpr double kKickoffTextX = 4;
constexpr double kKickoffTextY = 28;
constexpr double kReferenceTextY = 3;
constexpr double kLegendSwatchY = 13;
constexpr double kLegendTextY = 8;
constexpr double kLegendSwatchWidth = 14;
constexpr double kLegendSwatchHeight = 3;
constexpr double kLegendTextX = 18;
constexpr double kReferenceStep = 0.01;

// The raster engine hands a fill of about a hundred scan-line spans or more to Qt's thread
// pool and waits for it; on a busy machine that round trip costs more than the fill. Tall
// rectangles and vertical lines are drawn this many rows at a time, too few spans to be
// handed over; the pieces meet on whole rows, so the pixels are the same. Long series are
// stroked in pieces for the same reason.
constexpr double kRowsAtOnce = 24;

// Flat caps end a stroke exactly at its end points, which line() needs for its pieces to meet
// without overlapping. The dash pattern counts in pen widths: {2, 2} at width 1 is two pixels
// drawn and two left out.
QPen pen(const QColor& colour, double width, bool dashed = false)
{
    QPen p(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setMiterLimit(10);
    if (dashed)
        p.setDashPattern({2, 2});
    return p;
}

} // namespace

// Each field's default is passed as the fallback of its own lookup, so a missing key changes
// nothing. The read-out's ground must be read before its text colour is chosen: the fallback grey
// 0x69 has a lightness of about 0.41, below 0.6, and keeps white text.
ChartColours ChartColours::fromTheme(const ThemeRegistry& theme)
{
    ChartColours c;
    c.label = theme.color(u"SemiColorText2", c.label);
    c.border = theme.color(u"SemiColorBorder", c.border);
    c.readout = theme.color(u"SemiColorBackground4", c.readout);
    c.suspended = theme.color(u"SemiColorFill1", c.suspended);
    // White on the light variant's pale ground cannot be read.
    if (c.readout.lightnessF() > 0.6)
        c.readoutText = theme.color(u"SemiColorText0", QColor(Qt::black));
    return c;
}

// Label leaves the switch and shares the final return with any value outside the enumeration.
// Without a default case the compiler can still warn when a new brush is not handled.
QColor ChartColours::brush(ChartBrush brush) const
{
    switch (brush) {
    case ChartBrush::Back:
        return QColor(0x1e, 0x88, 0xe5);
    case ChartBrush::Lay:
        return QColor(0xc0, 0x56, 0x6b);
    case ChartBrush::Line:
        return QColor(0xe3, 0xb3, 0x41);
    case ChartBrush::Secondary:
        return QColor(0xa3, 0x71, 0xf7);
    case ChartBrush::Label:
        break;
    }
    return label;
}

QColor ChartColours::eventColour(ChartEventKind kind)
{
    switch (kind) {
    case ChartEventKind::Placed:
        return QColor(0xf5, 0xa5, 0x24);
    case ChartEventKind::Filled:
        return QColor(0x3f, 0xb9, 0x50);
    case ChartEventKind::Cancelled:
        return QColor(0x8b, 0x94, 0x9e);
    case ChartEventKind::Rejected:
        break;
    }
    return QColor(0xf8, 0x51, 0x49); // refused, and any kind not known
}

// Painter, layout and colours are kept as references and must outlive this object. The metrics are
// built from m_font, so m_font has to stay declared before m_metrics in the class.
ChartPainter::ChartPainter(QPainter& painter, const ChartLayout& layout,
                           const ChartColours& colours)
    : m_painter(painter), m_layout(layout), m_colours(colours), m_font(font()), m_metrics(m_font)
{
}

// Only the family and the remaining traits come from the application font. The size is set in
// pixels, because the label offsets above are pixel distances too.
QFont ChartPainter::font()
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(kFontPixels);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setStretch(QFont::Unstretched);
    return f;
}

// The check comes before save(), so a layout that is not drawable leaves the painter untouched. As
// a template defined in this source file, it can only be used from here.
template <typename Draw> void ChartPainter::drawn(Draw draw)
{
    if (!m_layout.isDrawable())
        return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setFont(m_font);
    draw();
    m_painter.restore();
}

void ChartPainter::paint(std::optional<QPointF> readoutPoint)
{
    paintChart();
    if (readoutPoint)
        paintReadout(*readoutPoint);
}

void ChartPainter::paintChart()
{
    drawn([this] {
        const QRectF& plot = m_layout.plot();
        m_painter.save();
        // Intersecting keeps a clip the caller may already have set; replacing it could draw
        // outside the caller's area. The restore below lifts the plot's clip again, because
        // grids() writes labels outside the plot.
        m_painter.setClipRect(plot, Qt::IntersectClip);
        for (const QRectF& band : m_layout.bands())
            fillInRows(band, m_colours.suspended);
        m_painter.restore();

        grids();

        // The bands are already down and the grid lies over them; now the clip returns so that
        // lines, series and markers cannot spill into the axis strips.
        m_painter.save();
        m_painter.setClipRect(plot, Qt::IntersectClip);
        insidePlot();
        m_painter.restore();

        // The tags stand beside the plot, so they are drawn once the clip is gone.
        for (const ChartTag& t : m_layout.lastValueTags())
            tag(t.y, t.text, m_colours.brush(t.brush));
        if (const std::optional<ChartLeftTag> t = m_layout.secondaryTag())
            leftTag(t->y, t->text, m_colours.brush(ChartBrush::Secondary), t->second);
        legend();
    });
}

void ChartPainter::paintReadout(QPointF readoutPoint)
{
    drawn([this, readoutPoint] { readout(readoutPoint); });
}

// A grid line is drawn even where its label is left out. The label is skipped when its height
// would run into a value tag, which is painted later and would cover it. A line at y 100 has its
// label's top at 93.
void ChartPainter::grids()
{
    const QRectF& plot = m_layout.plot();
    for (const ChartGridLine& g : m_layout.priceGrid()) {
        line({plot.left(), g.position}, {plot.right(), g.position}, m_colours.border);
        const double top = g.position - kLabelRaise;
        if (m_layout.clearOfValueTags(top, top + m_metrics.height()))
            text(plot.right() + kLabelGap, top, g.label, m_colours.label);
    }
    for (const ChartGridLine& g : m_layout.timeGrid()) {
        line({g.position, plot.top()}, {g.position, plot.bottom()}, m_colours.border);
        text(ChartLayout::timeLabelLeft(g.position, width(g.label)), plot.bottom() + kTimeLabelDrop,
             g.label, m_colours.label);
    }
    line(plot.topRight(), plot.bottomRight(), m_colours.border);
    line(plot.bottomLeft(), plot.bottomRight(), m_colours.border);
    // The left axis line appears only with a secondary scale; the right and bottom ones are drawn
    // regardless.
    if (ChartLayout::hasSecondary(m_layout.data()))
        line(plot.topLeft(), plot.bottomLeft(), m_colours.border);
    const QColor secondary = m_colours.brush(ChartBrush::Secondary);
    for (const ChartGridLine& g : m_layout.secondaryGrid()) {
        const double top = g.position - kLabelRaise;
        if (m_layout.clearOfSecondaryTag(top, top + m_metrics.height()))
            rightAlignedText(plot.left() - kLabelGap, top, g.label, secondary);
    }
}

// Later calls cover earlier ones: the kick-off and reference lines lie lowest, then the secondary,
// lay, back and line series, and the markers on top.
void ChartPainter::insidePlot()
{
    const QRectF& plot = m_layout.plot();
    if (const std::optional<double> x = m_layout.kickoffX()) {
        line({*x, plot.top()}, {*x, plot.bottom()}, m_colours.label, true);
        text(*x + kKickoffTextX, plot.top() + kKickoffTextY, u"KO"_s, m_colours.label);
    }
    const QColor secondary = m_colours.brush(ChartBrush::Secondary);
    if (const std::optional<double>& reference = m_layout.reference()) {
        const double y = m_layout.y2(*reference);
        line({plot.left(), y}, {plot.right(), y}, secondary, true);
        text(plot.left() + kLabelGap, y + kReferenceTextY,
             u"OPEN "_s + ChartLayout::secondaryText(*reference, kReferenceStep), secondary);
    }
    series(m_layout.secondaryFigures(), secondary);
    series(m_layout.layFigures(), m_colours.brush(ChartBrush::Lay));
    series(m_layout.backFigures(), m_colours.brush(ChartBrush::Back));
    series(m_layout.lineFigures(), m_colours.brush(ChartBrush::Line));
    for (const ChartMarker& m : m_layout.markers()) {
        const QColor colour = ChartColours::eventColour(m.kind);
        // The ring is stroked without a fill. At radius 7 and width 1.5 its inner edge is at 6.25,
        // which leaves a gap of 2.25 around the dot of radius 4, where the series stays visible.
        if (m.ring) {
            m_painter.setPen(pen(colour, kRingWidth));
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawEllipse(m.centre, kRingRadius, kRingRadius);
        }
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(colour);
        m_painter.drawEllipse(m.centre, kDotRadius, kDotRadius);
    }
}

void ChartPainter::legend()
{
    const double top = m_layout.plot().top();
    // The layout places the items but has no font of its own here, so it is handed this painter's
    // width function. Each text starts 18 pixels after its item's x, 4 past the 14 pixel swatch.
    const ChartLegend l = m_layout.legend([this](const QString& s) { return width(s); });
    for (const ChartLegendItem& item : l.items) {
        m_painter.fillRect(
            QRectF(item.x, top + kLegendSwatchY, kLegendSwatchWidth, kLegendSwatchHeight),
            m_colours.brush(item.brush));
        text(item.x + kLegendTextX, top + kLegendTextY, item.label, m_colours.label);
    }
    if (l.spread)
        text(l.spreadX, top + kLegendTextY, *l.spread, m_colours.label);
}

// Works backwards from the pointer: the layout turns its y into a price and a secondary value and
// its x into a time. The tooltip comes last so that it covers the crosshair.
void ChartPainter::readout(QPointF p)
{
    const QRectF& plot = m_layout.plot();
    line({plot.left(), p.y()}, {plot.right(), p.y()}, m_colours.label, true);
    line({p.x(), plot.top()}, {p.x(), plot.bottom()}, m_colours.label, true);
    tag(p.y(), ChartLayout::pointerPriceText(m_layout.priceAt(p.y())), m_colours.readout);
    if (ChartLayout::hasSecondary(m_layout.data())) {
        const double v = m_layout.secondaryAt(p.y());
        leftTag(p.y(), ChartLayout::secondaryText(v, m_layout.secondaryStep() / 10),
                m_colours.readout, ChartLayout::deviation(v, m_layout.reference()));
    }
    const double t = m_layout.timeAt(p.x());
    const QString time = ChartLayout::elapsed(t, m_layout.data().kickoff());
    const double w = width(time);
    // The whole box is placed, not just its text, so both paddings count in the width: a text 50
    // wide makes a box 62 wide, with the text starting 6 inside it.
    const double left = ChartLayout::timeLabelLeft(p.x(), w + 2 * kTimeBoxPadding);
    m_painter.fillRect(QRectF(left, plot.bottom() + 1, w + 2 * kTimeBoxPadding, kTimeBoxHeight),
                       m_colours.readout);
    text(left + kTimeBoxPadding, plot.bottom() + kTimeLabelDrop, time, m_colours.readoutText);
    if (const ChartEvent* e = ChartViewport::nearestEvent(m_layout.data(), t, p, m_layout))
        tooltip(p, *e);
}

void ChartPainter::tooltip(QPointF p, const ChartEvent& event)
{
    // Must agree with the padding tooltipBox() uses to size the box. Its four lines of 16 plus 10
    // make 74 pixels; with the first line at 5 the last one ends at 69, leaving 5 below as well.
    constexpr double kPadding = 10;
    constexpr double kTextTop = 5;
    const QStringList lines = ChartViewport::tooltipLines(event, m_layout.data());
    double w = 0;
    for (const QString& l : lines)
        w = std::max(w, width(l));
    const QRectF box = ChartViewport::tooltipBox(p, w, m_layout.plot());
    m_painter.setPen(pen(ChartColours::eventColour(event.kind), 1));
    m_painter.setBrush(m_colours.readout);
    m_painter.drawRoundedRect(box, kTooltipRadius, kTooltipRadius);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        text(box.left() + kPadding,
             box.top() + kTextTop + ChartViewport::kTooltipLineHeight * double(i), lines[i],
             m_colours.readoutText);
    }
}

// Here y is the top of the text, while drawText() takes the baseline, hence the added ascent.
void ChartPainter::text(double x, double y, const QString& text, const QColor& colour)
{
    m_painter.setPen(colour);
    m_painter.drawText(QPointF(x, y + m_metrics.ascent()), text);
}

void ChartPainter::rightAlignedText(double right, double y, const QString& s, const QColor& colour)
{
    text(right - width(s), y, s, colour);
}

// A dashed line is drawn in one call, since each separate piece would start the dash pattern anew.
void ChartPainter::line(QPointF a, QPointF b, const QColor& colour, bool dashed)
{
    m_painter.setPen(pen(colour, 1, dashed));
    if (dashed || a.x() != b.x()) {
        m_painter.drawLine(a, b);
        return;
    }
    // A vertical line in pieces that meet on whole rows (its caps are flat).
    const double bottom = std::max(a.y(), b.y());
    // From 10.5 to 60 the pieces are 10.5 to 34, 34 to 58 and 58 to 60. Rounding down before
    // adding puts the joints on whole rows, and each step still moves forward, so the loop ends. A
    // line of no length draws nothing.
    for (double top = std::min(a.y(), b.y()); top < bottom;) {
        const double next = std::min(bottom, std::floor(top) + kRowsAtOnce);
        m_painter.drawLine(QPointF(a.x(), top), QPointF(a.x(), next));
        top = next;
    }
}

// Steps like line(). A joint at a fractional row would be antialiased by both neighbours and show
// as a faint seam, above all in a translucent colour. An empty rectangle is not filled.
void ChartPainter::fillInRows(const QRectF& r, const QColor& colour)
{
    for (double top = r.top(); top < r.bottom();) {
        const double next = std::min(r.bottom(), std::floor(top) + kRowsAtOnce);
        m_painter.fillRect(QRectF(r.left(), top, r.width(), next - top), colour);
        top = next;
    }
}

// Each figure is stroked by itself, so gaps between figures stay open.
void ChartPainter::series(const std::vector<QPolygonF>& figures, const QColor& colour)
{
    m_painter.setPen(pen(colour, kSeriesWidth));
    m_painter.setBrush(Qt::NoBrush);
    // Long runs are stroked in pieces that share their end points: the rasteriser slows
    // down far more than in proportion on one very long outline, and a piece of few spans
    // is drawn without the thread pool's round trip (see kRowsAtOnce).
    constexpr qsizetype kPiece = 32;
    for (const QPolygonF& figure : figures) {
        // A lone point has no segment to stroke.
        for (qsizetype from = 0; from + 1 < figure.size(); from += kPiece)
            m_painter.drawPolyline(figure.constData() + from,
                                   int(std::min(kPiece + 1, figure.size() - from)));
    }
}

// The box is centred on y and starts one pixel right of the plot, clear of the axis line. The text
// colour follows the fill, so the pointer's tag stays readable on a light ground.
void ChartPainter::tag(double y, const QString& s, const QColor& fill)
{
    const QRectF& plot = m_layout.plot();
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(fill);
    m_painter.drawRoundedRect(QRectF(plot.right() + 1, y - kTagHeight / 2, kTagWidth, kTagHeight),
                              kTagRadius, kTagRadius);
    text(plot.right() + kLabelGap, y - kLabelRaise, s, m_colours.textOn(fill));
}

// Mirrors tag() on the left side. With a second line the box grows only downwards: its top and the
// first line stay where a single-line tag has them, and the second line starts 14 pixels below the
// first.
void ChartPainter::leftTag(double y, const QString& s, const QColor& fill, const QString& second)
{
    const double left = m_layout.plot().left();
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(fill);
    m_painter.drawRoundedRect(QRectF(left - kTagWidth - 1, y - kTagHeight / 2, kTagWidth,
                                     second.isEmpty() ? kTagHeight : kTwoLineTagHeight),
                              kTagRadius, kTagRadius);
    rightAlignedText(left - kLabelGap, y - kLabelRaise, s, m_colours.textOn(fill));
    if (!second.isEmpty())
        rightAlignedText(left - kLabelGap, y + kLabelRaise, second, m_colours.textOn(fill));
}

} // namespace vexlane
