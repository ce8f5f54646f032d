#include "themes/SvgImage.h"

#include <QFile>

namespace vexlane {

SvgImage::SvgImage(QQuickItem* parent) : SvgIconItem(parent) {}

void SvgImage::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    QString path;
    if (source.scheme() == QLatin1StringView("qrc"))
        path = u':' + source.path();
    else if (source.isLocalFile())
        path = source.toLocalFile();
    QByteArray svg;
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
        svg = file.readAll();
    m_loaded = setDocument(svg);
    const QSizeF size = documentSize();
    setImplicitSize(size.width(), size.height());
    Q_EMIT sourceChanged();
}

} // namespace vexlane
