#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "ChartData.h"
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

public:
    explicit PriceChartItem(QQuickItem* parent = nullptr);

    const ChartData& chartData() const { return m_data; }
    void setChartData(const ChartData& data);

    /// The shown window and the pointer state.
    const ChartViewport& viewport() const { return m_viewport; }

    void paint(QPainter* painter) override;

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
};

} // namespace vexlane
