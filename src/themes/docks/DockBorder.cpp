/*
 * Draws a box whose border can differ from side to side, by filling shapes instead of stroking
 * lines. The setters go through assign(), which stores a changed value, asks for a repaint and
 * signals. paint() then has outline() build two paths, the whole box and the box less its border:
 * the inner one takes the fill colour, the area between them the border colour.
 */
#include "themes/docks/DockBorder.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace vexlane {

DockBorder::DockBorder(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Setting an equal value neither repaints nor signals, which also ends binding loops. The member
// is stored before the signal, so a listener that reads the property back gets the new value.
template <typename T> void DockBorder::assign(T& member, const T& value)
{
    if (member == value)
        return;
    member = value;
    update();
    Q_EMIT changed();
}

void DockBorder::setColor(const QColor& color)
{
    assign(m_color, color);
}

void DockBorder::setBorderColor(const QColor& color)
{
    assign(m_borderColor, color);
}

void DockBorder::setBorderThickness(const DockEdges& thickness)
{
    assign(m_thickness, thickness);
}

void DockBorder::setCorners(const DockCorners& corners)
{
    assign(m_corners, corners);
}

QPainterPath DockBorder::outline(const QRectF& rect, const DockCorners& corners,
                                 const DockEdges& inset)
{
    const QRectF r = rect.adjusted(inset.left, inset.top, -inset.right, -inset.bottom);
    QPainterPath path;
    if (r.width() <= 0 || r.height() <= 0)
        return path;
    const qreal maxX = rect.width() / 2;
    const qreal maxY = rect.height() / 2;
    // Radii of one corner: the outer radius less the borders that meet there.
    const auto radii = [&](qreal outer, qreal sideX, qreal sideY) {
        // The limit comes from the outer box, so both outlines work from the same radius and their
        // arcs share a centre. In a box of 100 by 40 a radius of 30 becomes 20; a left border of 1
        // and a top border of 3 then leave inner radii of 19 and 17.
        const qreal o = std::clamp(outer, qreal(0), std::min(maxX, maxY));
        return QSizeF(std::max<qreal>(0, o - sideX), std::max<qreal>(0, o - sideY));
    };
    const QSizeF tl = radii(corners.topLeft, inset.left, inset.top);
    const QSizeF tr = radii(corners.topRight, inset.right, inset.top);
    const QSizeF br = radii(corners.bottomRight, inset.right, inset.bottom);
    const QSizeF bl = radii(corners.bottomLeft, inset.left, inset.bottom);

    path.moveTo(r.left() + tl.width(), r.top());
    path.lineTo(r.right() - tr.width(), r.top());
    // Angles run counter-clockwise from three o'clock, so 90 with a sweep of -90 goes clockwise
    // from the top to the right side. If either radius is used up, the corner is square.
    if (!tr.isEmpty())
        path.arcTo(QRectF(r.right() - 2 * tr.width(), r.top(), 2 * tr.width(), 2 * tr.height()), 90,
                   -90);
    else
        path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.bottom() - br.height());
    if (!br.isEmpty())
        path.arcTo(QRectF(r.right() - 2 * br.width(), r.bottom() - 2 * br.height(), 2 * br.width(),
                          2 * br.height()),
                   0, -90);
    else
        path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left() + bl.width(), r.bottom());
    if (!bl.isEmpty())
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl.height(), 2 * bl.width(), 2 * bl.height()),
                   270, -90);
    else
        path.lineTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + tl.height());
    // A square corner needs no else here: closeSubpath() draws the last line back to the start.
    if (!tl.isEmpty())
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl.width(), 2 * tl.height()), 180, -90);
    path.closeSubpath();
    return path;
}

void DockBorder::paint(QPainter* painter)
{
    // Whole pixels: the sides of the two outlines then meet exactly and a side of no
    // thickness leaves no trace.
    const QRectF box(0, 0, std::round(width()), std::round(height()));
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QPainterPath inner = outline(box, m_corners, m_thickness);
    if (m_color.alpha() > 0)
        painter->fillPath(inner, m_color);
    const bool hasBorder = m_thickness.left > 0 || m_thickness.top > 0 || m_thickness.right > 0 ||
                           m_thickness.bottom > 0;
    if (hasBorder && m_borderColor.alpha() > 0) {
        // The ring between the two outlines; sides of no thickness cancel out exactly.
        QPainterPath ring = outline(box, m_corners);
        // When the borders leave no inside, the inner path is empty and the whole outer shape
        // takes the border colour.
        ring.addPath(inner);
        ring.setFillRule(Qt::OddEvenFill);
        painter->fillPath(ring, m_borderColor);
    }
}

} // namespace vexlane
