#include "themes/window/WindowLooks.h"

#include <QFontDatabase>

#include "themes/ThemeData.h"

namespace vexlane {

StatsTextLook WindowLooks::statsText(const QStringList& classes, bool insideStatsWindow) const
{
    StatsTextLook look = statsTextLook(classes, insideStatsWindow);
    if (!look.fontFamilies.isEmpty()) {
        // Resolved as the theme's own font keys are: the first installed family.
        look.fontFamily = pickFontFamily(
            look.fontFamilies, [](const QString& f) { return QFontDatabase::hasFamily(f); },
            QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }
    return look;
}

} // namespace vexlane
