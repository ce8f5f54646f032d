#include "PriceChartItem.h"

#include <QMetaProperty>
#include <QPainter>

#include "ChartLayout.h"
#include "ChartPainter.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {

PriceChartItem::PriceChartItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setClip(true);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    // The theme's colours are read at every paint: a variant switch only needs one.
    connect(&ThemeRegistry::instance(), &ThemeRegistry::variantChanged, this, [this] { update(); });
}

void PriceChartItem::setChartData(const ChartData& data)
{
    if (data == m_data)
        return;
    const ChartData old = std::exchange(m_data, data);
    ++m_dataGeneration;
    m_viewport.follow(old, m_data);
    Q_EMIT dataChanged();
    update();
}

void PriceChartItem::paint(QPainter* painter)
{
    const ChartColours colours = ChartColours::fromTheme(ThemeRegistry::instance());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const bool current = m_layout && m_layerGeneration == m_dataGeneration &&
                         m_layout->viewFrom() == m_viewport.viewFrom() &&
                         m_layout->viewTo() == m_viewport.viewTo() && m_layerSize == size() &&
                         m_layerRatio == ratio && m_layerColours == colours;
    if (!current) {
        m_layout.emplace(m_data, size(), m_viewport.viewFrom(), m_viewport.viewTo());
        m_layerGeneration = m_dataGeneration;
        m_layerSize = size();
        m_layerRatio = ratio;
        m_layerColours = colours;
        const QSize pixels = (size() * ratio).toSize();
        if (m_layer.size() != pixels)
            m_layer = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(ratio);
        m_layer.fill(Qt::transparent);
        QPainter layer(&m_layer);
        ChartPainter(layer, *m_layout, colours).paintChart();
        ++m_layerPaints;
    }
    painter->drawImage(QPointF(0, 0), m_layer);
    if (const std::optional<QPointF> point = m_viewport.readoutPoint(m_layout->plot()))
        ChartPainter(*painter, *m_layout, colours).paintReadout(*point);
}

QQmlListProperty<QObject> PriceChartItem::content()
{
    // The item's own default list: `data` is the chart's record here, so it is reached
    // through the base class's property.
    static const QMetaProperty base =
        QQuickItem::staticMetaObject.property(QQuickItem::staticMetaObject.indexOfProperty("data"));
    return base.read(this).value<QQmlListProperty<QObject>>();
}

double PriceChartItem::plotWidth() const
{
    return ChartViewport::plotWidth(width(), m_data);
}

void PriceChartItem::mousePressEvent(QMouseEvent* event)
{
    // Accepted whatever the button, so that a double click of any button reaches us; only
    // the left one drags.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        m_viewport.beginDrag(event->position());
        update();
    }
}

void PriceChartItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // The second press of a double click never drags.
    m_viewport.endDrag();
    m_viewport.fit(m_data);
    update();
}

void PriceChartItem::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    moved(event->position());
}

void PriceChartItem::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_viewport.endDrag();
    update();
}

void PriceChartItem::mouseUngrabEvent()
{
    // The pointer was taken away (a popup, the window losing it): the drag ends.
    m_viewport.endDrag();
    update();
}

void PriceChartItem::hoverEnterEvent(QHoverEvent* event)
{
    moved(event->position());
}

void PriceChartItem::hoverMoveEvent(QHoverEvent* event)
{
    moved(event->position());
}

void PriceChartItem::hoverLeaveEvent(QHoverEvent*)
{
    m_viewport.setHover(std::nullopt);
    update();
}

void PriceChartItem::wheelEvent(QWheelEvent* event)
{
    const int delta =
        event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    if (delta == 0) {
        // A sideways scroll says nothing about zooming.
        event->ignore();
        return;
    }
    event->accept();
    m_viewport.wheel(event->position().x(), ChartLayout::leftAxis(m_data), plotWidth(), delta > 0);
    update();
}

void PriceChartItem::moved(QPointF point)
{
    m_viewport.setHover(point);
    m_viewport.dragTo(point, plotWidth());
    update();
}

} // namespace vexlane
