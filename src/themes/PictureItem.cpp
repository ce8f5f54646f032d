/*
 * Draws an in-memory image into the item's box: the setters store a value, schedule a repaint and
 * then signal, and paint() works out placement and clipping from the stored state.
 */
#include "themes/PictureItem.h"

#include <QPainter>
#include <QPainterPath>

#include "base/SetIfChanged.h"

namespace vexlane {

PictureItem::PictureItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PictureItem::setImage(const QImage& image)
{
    // Compares cache keys, not pixels: an equal picture loaded separately still counts as a
    // change.
    if (image.cacheKey() == m_image.cacheKey() && image.isNull() == m_image.isNull())
        return;
    m_image = image;
    update();
    Q_EMIT imageChanged();
}

void PictureItem::setCrop(bool crop)
{
    if (!setIfChanged(m_crop, crop))
        return;
    update();
    Q_EMIT cropChanged();
}

void PictureItem::setRadius(qreal radius)
{
    if (!setIfChanged(m_radius, radius))
        return;
    update();
    Q_EMIT radiusChanged();
}

void PictureItem::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    QSizeF size = m_image.size();
    // A 200x100 image in a 50x50 box becomes 50x25 at y 12.5; with crop it becomes 100x50 at x
    // -25.
    size.scale(width(), height(), m_crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath corners;
        // The intersection rounds the corners of the visible picture, not those of the empty
        // margins around a fitted one.
        corners.addRoundedRect(target.intersected(boundingRect()), m_radius, m_radius);
        painter->setClipPath(corners);
    } else if (m_crop) {
        painter->setClipRect(boundingRect());
    }
    painter->drawImage(target, m_image);
}

} // namespace vexlane
