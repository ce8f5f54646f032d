#include "PriceChartItem.h"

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
    m_viewport.follow(old, m_data);
    Q_EMIT dataChanged();
    update();
}

void PriceChartItem::paint(QPainter* painter)
{
    const ChartLayout layout(m_data, size(), m_viewport.viewFrom(), m_viewport.viewTo());
    const ChartColours colours = ChartColours::fromTheme(ThemeRegistry::instance());
    ChartPainter(*painter, layout, colours).paint(m_viewport.readoutPoint(layout.plot()));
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
