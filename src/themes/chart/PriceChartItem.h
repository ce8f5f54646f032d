#pragma once

#include <optional>

#include <QImage>
#include <QQmlListProperty>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "ChartData.h"
#include "ChartLayout.h"
#include "ChartPainter.h"
#include "ChartViewport.h"

namespace vexlane {

/// The price chart (QML `PriceChart`): draws one ChartData, follows new data, fits on a
/// double click, pans by dragging, zooms with the wheel and shows a read-out under the
/// pointer. It takes the size its container gives it and draws in the theme's colours,
/// again at once when the theme variant changes.
class PriceChartItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(PriceChart)
    /// The chart's only input; assign a new record whenever the data change.
    Q_PROPERTY(vexlane::ChartData data READ chartData WRITE setChartData NOTIFY dataChanged)
    /// What is declared inside the chart in QML (items drawn over it, timers, ...): the
    /// item's own list, which `data` above no longer names.
    Q_PROPERTY(QQmlListProperty<QObject> content READ content DESIGNABLE false)
    Q_CLASSINFO("DefaultProperty", "content")

public:
    explicit PriceChartItem(QQuickItem* parent = nullptr);

    const ChartData& chartData() const { return m_data; }
    void setChartData(const ChartData& data);

    /// The shown window and the pointer state.
    const ChartViewport& viewport() const { return m_viewport; }

    /// Draws the chart layer kept from the last change of data, window, size or colours,
    /// and the pointer's read-out over it: a pointer move draws only the read-out.
    void paint(QPainter* painter) override;

    QQmlListProperty<QObject> content();

    /// How many times the chart layer was drawn (tests).
    int layerPaints() const { return m_layerPaints; }

Q_SIGNALS:
    void dataChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double plotWidth() const;
    void moved(QPointF point);

    ChartData m_data;
    ChartViewport m_viewport;

    // The chart layer and what it was drawn for; the layout serves the read-out as well.
    QImage m_layer;
    std::optional<ChartLayout> m_layout;
    ChartColours m_layerColours;
    quint64 m_dataGeneration = 0;
    quint64 m_layerGeneration = 0;
    QSizeF m_layerSize;
    qreal m_layerRatio = 0;
    int m_layerPaints = 0;
};

} // namespace vexlane
