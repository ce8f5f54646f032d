#include "themes/PathIcon.h"

#include "themes/ThemeRegistry.h"

namespace vexlane {

PathIcon::PathIcon(QQuickItem* parent) : SvgIconItem(parent)
{
    setImplicitSize(16, 16);
    connect(&ThemeRegistry::instance(), &ThemeRegistry::variantChanged, this, [this] {
        if (!m_color.isValid())
            rebuild();
    });
}

void PathIcon::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    rebuild();
    Q_EMIT kindChanged();
}

void PathIcon::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    rebuild();
    Q_EMIT colorChanged();
}

void PathIcon::resetColor()
{
    setColor(QColor());
}

QByteArray PathIcon::document(const QString& data, const QColor& color)
{
    QString path = data.trimmed();
    const char* rule = "evenodd";
    if (path.startsWith(QLatin1StringView("F1"))) {
        rule = "nonzero";
        path = path.mid(2).trimmed();
    } else if (path.startsWith(QLatin1StringView("F0"))) {
        path = path.mid(2).trimmed();
    }
    if (path.isEmpty())
        return {};
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                      "<path fill=\"") +
           svgColor(color) + "\" fill-rule=\"" + rule + "\" d=\"" + path.toLatin1() +
           "\"/></svg>";
}

void PathIcon::rebuild()
{
    const QColor c = themedColor(m_color);
    setDrawOpacity(c.alphaF());
    setDocument(document(ThemeRegistry::instance().geometry(m_kind), c));
}

} // namespace vexlane
