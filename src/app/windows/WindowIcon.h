#pragma once

#include <QIcon>
#include <QString>

#include "themes/ThemeData.h"

class QWindow;

namespace vexlane {

/// The program's window icons, which follow the theme: a light mark on dark title bars and
/// a dark one on light ones. UI thread only.
namespace WindowIcon {

/// The icon for `variant`: "win/vexlane-dark.ico" for Dark, "win/vexlane-light.ico" for any
/// other; each is loaded once and then handed out again.
QIcon themedIcon(ThemeVariant variant);

/// The icon file `name` of the program's icon folder (e.g. "win/vexlane-dark.ico").
QIcon loadIcon(const QString& name);

/// Gives `window` the icon of the current theme variant, and again at every switch of the
/// variant while the window lives.
void useThemedIcon(QWindow& window);

} // namespace WindowIcon

} // namespace vexlane
