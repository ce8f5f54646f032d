/*
 * Turns path markup from the theme into an SVG document cropped to the drawing. document() fetches
 * the markup for the item's kind() and hands it to outline() with the current fill flag and line
 * width, which is why both setters call rebuild() after a change. outline() renders nothing
 * itself: it loads the path once to measure it, then wraps the same path in a document with the
 * measured view box.
 */
#include "themes/docks/DockIcon.h"

#include <QSvgRenderer>

#include "base/SetIfChanged.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {

namespace {

QByteArray svgDocument(const QByteArray& viewBox, const QByteArray& path)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + viewBox + "\">" + path +
           "</svg>";
}

} // namespace

DockIcon::DockIcon(QQuickItem* parent) : TintedIconItem(parent)
{
    setImplicitSize(10, 10);
}

void DockIcon::setFilled(bool filled)
{
    if (!setIfChanged(m_filled, filled))
        return;
    rebuild();
    Q_EMIT filledChanged();
}

void DockIcon::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(width, m_strokeWidth))
        return;
    m_strokeWidth = width;
    rebuild();
    Q_EMIT strokeWidthChanged();
}

QByteArray DockIcon::outline(const QString& data, const QByteArray& svgColour, bool filled,
                             qreal strokeWidth)
{
    const QByteArray d = data.trimmed().toLatin1();
    if (d.isEmpty())
        return {};
    // A negative width counts as 0.
    const QByteArray width = QByteArray::number(std::max<qreal>(0, strokeWidth));
    const QByteArray path = "<path id=\"p\" fill=\"" + (filled ? svgColour : "none") +
                            "\" stroke=\"" + svgColour + "\" stroke-width=\"" + width + "\" d=\"" +
                            d + "\"/>";
    // The drawing's bounds (lines included) become the view box, so that it fills the box.
    QSvgRenderer measure(svgDocument("0 0 1 1", path));
    if (!measure.isValid())
        return {};
    const QRectF bounds = measure.boundsOnElement(QStringLiteral("p"));
    // A straight horizontal line of width 0 has no height, for example, and could not give a
    // usable view box.
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return {};
    const QByteArray viewBox =
        QByteArray::number(bounds.x()) + ' ' + QByteArray::number(bounds.y()) + ' ' +
        QByteArray::number(bounds.width()) + ' ' + QByteArray::number(bounds.height());
    return svgDocument(viewBox, path);
}

QByteArray DockIcon::document(const QByteArray& svgColour) const
{
    return outline(ThemeRegistry::instance().geometry(kind()), svgColour, m_filled, m_strokeWidth);
}

} // namespace vexlane
