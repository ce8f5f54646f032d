/*
 * Turns the theme's path markup for the current kind into a one-path SVG document, which the base
 * class asks for whenever it builds the icon.
 */
#include "themes/PathIcon.h"

#include "themes/ThemeRegistry.h"

namespace vexlane {

PathIcon::PathIcon(QQuickItem* parent) : TintedIconItem(parent)
{
    setImplicitSize(16, 16);
}

QByteArray PathIcon::outline(const QString& data, const QByteArray& svgColour)
{
    QString path = data.trimmed();
    const char* rule = "evenodd";
    // The fill-rule prefix is not SVG path syntax, so it is cut off: "F1 M0 0h4z" becomes "M0
    // 0h4z" with nonzero filling.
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
           svgColour + "\" fill-rule=\"" + rule + "\" d=\"" + path.toLatin1() + "\"/></svg>";
}

QByteArray PathIcon::document(const QByteArray& svgColour) const
{
    return outline(ThemeRegistry::instance().geometry(kind()), svgColour);
}

} // namespace vexlane
