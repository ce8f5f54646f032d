/*
 * Loads two icons from the Qt resources and keeps a window's icon in step with the theme
 * registry's variant.
 */
#include "app/windows/WindowIcon.h"

#include <QWindow>

#include "themes/ThemeRegistry.h"

namespace vexlane::WindowIcon {

using namespace Qt::StringLiterals;

QIcon themedIcon(ThemeVariant variant)
{
    // Kept for the whole process: pixmaps must not be freed after the application object.
    static const QIcon* const dark = new QIcon(loadIcon(u"win/vexlane-dark.ico"_s));
    static const QIcon* const light = new QIcon(loadIcon(u"win/vexlane-light.ico"_s));
    return variant == ThemeVariant::Dark ? *dark : *light;
}

QIcon loadIcon(const QString& name)
{
    return QIcon(u":/Vexlane/App/assets/icons/"_s + name);
}

void useThemedIcon(QWindow& window)
{
    ThemeRegistry& theme = ThemeRegistry::instance();
    // The signal covers later switches only, so the current variant is applied here.
    window.setIcon(themedIcon(theme.variant()));
    // The window is the connection's context: its destruction ends the link before the captured
    // reference can dangle.
    QObject::connect(&theme, &ThemeRegistry::variantChanged, &window,
                     [&window, &theme] { window.setIcon(themedIcon(theme.variant())); });
}

} // namespace vexlane::WindowIcon
