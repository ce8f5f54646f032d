/*
 * Holds an SVG renderer, filled either in place or by a pool thread, and paints it centred in the
 * item. A pool read leaves its result in a future, and settle() moves it into the members before
 * they are read or replaced. The tinted subclass sits on top: changes of kind, colour or theme
 * variant go through rebuild(), which either builds the document or marks it stale until the item
 * is complete and visible.
 */
#include "themes/SvgIconItem.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "base/SetIfChanged.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {

SvgIconItem::SvgIconItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

SvgIconItem::~SvgIconItem()
{
    // The renderer a read makes belongs to this thread: it is freed here, not on the pool.
    settle();
}

bool SvgIconItem::setDocument(const QByteArray& svg)
{
    // A read still running must end first; otherwise a later settle() would put its older document
    // over this one.
    settle();
    m_renderer.reset();
    m_ahead = QImage();
    if (!svg.isEmpty()) {
        auto renderer = std::make_unique<QSvgRenderer>();
        if (renderer->load(svg))
            m_renderer = std::move(renderer);
    }
    update();
    return m_renderer != nullptr;
}

void SvgIconItem::setDocumentAside(QByteArray svg, QSize aheadSize, qreal ratio)
{
    settle();
    m_renderer.reset();
    m_ahead = QImage();
    if (!svg.isEmpty()) {
        m_reading =
            QtConcurrent::run([svg = std::move(svg), home = thread(), aheadSize, ratio]() -> Read {
                Read read;
                read.renderer = std::make_unique<QSvgRenderer>();
                if (!read.renderer->load(svg))
                    return {};
                if (aheadSize.isValid() && !aheadSize.isEmpty() && ratio > 0) {
                    QSizeF fitted = read.renderer->viewBoxF().size();
                    if (fitted.isEmpty())
                        fitted = aheadSize;
                    // With a 24x12 view box, an aheadSize of 100x100 and a ratio of 1.5, fitted
                    // becomes 100x50 and the picture 150x75 pixels.
                    fitted.scale(aheadSize, Qt::KeepAspectRatio);
                    const QSize pixels = (fitted * ratio).toSize();
                    if (!pixels.isEmpty()) {
                        read.ahead = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                        // Set before the painter opens, so that the drawing below uses logical
                        // sizes. The fill is needed because a new QImage holds uninitialised
                        // pixels.
                        read.ahead.setDevicePixelRatio(ratio);
                        read.ahead.fill(Qt::transparent);
                        QPainter painter(&read.ahead);
                        painter.setRenderHint(QPainter::Antialiasing);
                        read.renderer->render(&painter, QRectF(QPointF(), fitted));
                    }
                }
                // A QObject can only be pushed away by the thread it lives in, so the job itself
                // hands the renderer over.
                read.renderer->moveToThread(home);
                return read;
            });
    }
    update();
}

void SvgIconItem::settle() const
{
    if (!m_reading.isValid())
        return;
    m_reading.waitForFinished();
    Read read = m_reading.takeResult();
    m_renderer = std::move(read.renderer);
    m_ahead = std::move(read.ahead);
    m_reading = {};
}

bool SvgIconItem::hasDocument() const
{
    settle();
    return m_renderer != nullptr;
}

QSizeF SvgIconItem::documentSize() const
{
    settle();
    return m_renderer ? m_renderer->viewBoxF().size() : QSizeF();
}

void SvgIconItem::setDrawOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void SvgIconItem::paint(QPainter* painter)
{
    settle();
    if (!m_renderer || width() <= 0 || height() <= 0)
        return;
    QSizeF size = m_renderer->viewBoxF().size();
    if (size.isEmpty())
        size = QSizeF(width(), height());
    size.scale(width(), height(), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    painter->setOpacity(m_opacity);
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The picture is used only at its exact pixel size and ratio, so it is not rescaled; at other
    // sizes the document is rendered.
    if (!m_ahead.isNull() && m_ahead.devicePixelRatio() == ratio &&
        (target.size() * ratio).toSize() == m_ahead.size()) {
        painter->drawImage(target, m_ahead);
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    m_renderer->render(painter, target);
}

TintedIconItem::TintedIconItem(QQuickItem* parent) : SvgIconItem(parent)
{
    // An icon with its own colour does not depend on the variant and keeps its document.
    connect(&ThemeRegistry::instance(), &ThemeRegistry::variantChanged, this, [this] {
        if (!m_color.isValid())
            rebuild();
    });
}

void TintedIconItem::setKind(const QString& kind)
{
    if (!setIfChanged(m_kind, kind))
        return;
    rebuild();
    Q_EMIT kindChanged();
}

void TintedIconItem::setColor(const QColor& color)
{
    if (!setIfChanged(m_color, color))
        return;
    rebuild();
    Q_EMIT colorChanged();
}

void TintedIconItem::resetColor()
{
    setColor(QColor());
}

void TintedIconItem::rebuild()
{
    if (!isComponentComplete() || !isVisible()) {
        m_stale = true;
        return;
    }
    build();
}

void TintedIconItem::componentComplete()
{
    // The base call makes isComponentComplete() true; before it, rebuild() would only mark the
    // item again. A hidden item stays stale here until itemChange() sees it shown.
    SvgIconItem::componentComplete();
    if (m_stale)
        rebuild();
}

void TintedIconItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    SvgIconItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue && m_stale && isComponentComplete())
        build();
}

void TintedIconItem::build()
{
    using namespace Qt::StringLiterals;
    m_stale = false;
    const QColor colour = m_color.isValid()
                              ? m_color
                              : ThemeRegistry::instance().color(u"SemiColorText0"_s, Qt::black);
    // Alpha is split off because the SVG colour is plain #rrggbb: #80FF0000 gives the text
    // "#ff0000" and an opacity of 128/255, about 0.5.
    setDrawOpacity(colour.alphaF());
    setDocument(document(colour.name(QColor::HexRgb).toLatin1()));
}

} // namespace vexlane
