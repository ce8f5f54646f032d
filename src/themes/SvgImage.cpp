/*
 * Loads an SVG file when its source changes and hands the bytes to the base class, to be parsed in
 * place or on a pool thread. Parsing goes aside only if the file reaches the size threshold and a
 * quick scan finds its view box, because the implicit size has to be set without waiting for the
 * renderer.
 */
#include "themes/SvgImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QXmlStreamReader>

#include "base/SetIfChanged.h"

namespace vexlane {

SvgImage::SvgImage(QQuickItem* parent) : SvgIconItem(parent) {}

void SvgImage::setSource(const QUrl& source)
{
    if (!setIfChanged(m_source, source))
        return;
    read();
}

void SvgImage::setSourceSize(const QSize& size)
{
    if (!setIfChanged(m_sourceSize, size))
        return;
    Q_EMIT sourceSizeChanged();
}

void SvgImage::read()
{
    QString path;
    // "qrc:/a/b.svg" opens as ":/a/b.svg"; any other non-local address leaves the path empty,
    // which clears the item.
    if (m_source.scheme() == QLatin1StringView("qrc"))
        path = u':' + m_source.path();
    else if (m_source.isLocalFile())
        path = m_source.toLocalFile();
    QByteArray svg;
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
        svg = file.readAll();
    const std::optional<QSizeF> box =
        svg.size() >= kReadAsideBytes ? statedViewBox(svg) : std::nullopt;
    QSizeF size;
    if (box) {
        const qreal ratio =
            window() ? window()->effectiveDevicePixelRatio() : qGuiApp->devicePixelRatio();
        setDocumentAside(std::move(svg), m_sourceSize, ratio);
        // documentSize() would wait for the read just begun, so the scanned size is used.
        size = *box;
    } else {
        setDocument(svg);
        size = documentSize();
    }
    setImplicitSize(size.width(), size.height());
    Q_EMIT sourceChanged();
}

std::optional<QSizeF> SvgImage::statedViewBox(const QByteArray& svg)
{
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() != QLatin1StringView("svg"))
            return std::nullopt;
        // "0 0 640 480" gives 640x480; "0,0,640,480" is a single part, so such a file is parsed in
        // place.
        const QList<QStringView> parts =
            reader.attributes().value(QLatin1StringView("viewBox")).split(u' ', Qt::SkipEmptyParts);
        if (parts.size() != 4)
            return std::nullopt;
        bool wideOk = false;
        bool highOk = false;
        const double wide = parts[2].toDouble(&wideOk);
        const double high = parts[3].toDouble(&highOk);
        // The negated comparisons also reject NaN.
        if (!wideOk || !highOk || !(wide > 0) || !(high > 0))
            return std::nullopt;
        return QSizeF(wide, high);
    }
    return std::nullopt;
}

} // namespace vexlane
