#include "themes/SvgIconItem.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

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
    settle();
    m_renderer.reset();
    if (!svg.isEmpty()) {
        auto renderer = std::make_unique<QSvgRenderer>();
        if (renderer->load(svg))
            m_renderer = std::move(renderer);
    }
    update();
    return m_renderer != nullptr;
}

void SvgIconItem::setDocumentAside(QByteArray svg)
{
    settle();
    m_renderer.reset();
    if (!svg.isEmpty()) {
        m_reading = QtConcurrent::run(
            [svg = std::move(svg), home = thread()]() -> std::unique_ptr<QSvgRenderer> {
                auto renderer = std::make_unique<QSvgRenderer>();
                if (!renderer->load(svg))
                    return nullptr;
                renderer->moveToThread(home);
                return renderer;
            });
    }
    update();
}

void SvgIconItem::settle() const
{
    if (!m_reading.isValid())
        return;
    m_reading.waitForFinished();
    m_renderer = m_reading.takeResult();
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
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(m_opacity);
    m_renderer->render(painter, target);
}

TintedIconItem::TintedIconItem(QQuickItem* parent) : SvgIconItem(parent)
{
    connect(&ThemeRegistry::instance(), &ThemeRegistry::variantChanged, this, [this] {
        if (!m_color.isValid())
            rebuild();
    });
}

void TintedIconItem::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    rebuild();
    Q_EMIT kindChanged();
}

void TintedIconItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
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
    setDrawOpacity(colour.alphaF());
    setDocument(document(colour.name(QColor::HexRgb).toLatin1()));
}

} // namespace vexlane
