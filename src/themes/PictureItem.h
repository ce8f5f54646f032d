#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// A picture held in memory (a downloaded logo), scaled smoothly to fit its box with its
/// aspect kept and centred; with `crop` it fills the box instead, cut to it, and `radius`
/// rounds the corners of what it draws. A null image draws nothing.
class PictureItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    /// Fills the whole box, keeping the aspect and cutting off what sticks out.
    Q_PROPERTY(bool crop READ crop WRITE setCrop NOTIFY cropChanged)
    /// Radius of the rounded corners the picture is cut to; 0 for square corners.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit PictureItem(QQuickItem* parent = nullptr);

    const QImage& image() const { return m_image; }
    void setImage(const QImage& image);
    bool crop() const { return m_crop; }
    void setCrop(bool crop);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();
    void cropChanged();
    void radiusChanged();

private:
    QImage m_image;
    bool m_crop = false;
    qreal m_radius = 0;
};

} // namespace vexlane
