#pragma once

#include <optional>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include "app/settings/WindowSettings.h"

class QWindow;

namespace vexlane {

/// One small file per window in the WindowStates folder of the data folder, named after the
/// window ("MainWindow" gives MainWindow.json), so that a window comes back on its screen
/// and with its width. Called on the UI thread; failures are logged, never thrown.
class WindowStateManager {
public:
    /// The window-state folder (AppPaths::windowStatesFolder()).
    static QString folder();

    /// Stores `settings` for `name`, replacing what was there, when the window is in its
    /// normal state; a minimised, maximised or full-screen window stores nothing, so the
    /// bounds of its last normal close stay. Creates the folder when missing.
    static void save(Qt::WindowStates state, const QString& name, const WindowSettings& settings);

    /// The stored record for `name`; none when there is no file, the file holds null, or it
    /// cannot be read (logged).
    static std::optional<WindowSettings> restore(const QString& name);

    /// Index of the first of `screens` whose bounds contain `position` (a window's top-left
    /// corner); 0 when none does.
    static qint32 screenIndexOf(QPoint position, const QList<QRect>& screens);
    /// The same for `window` among the screens of the application.
    static qint32 screenIndexOf(const QWindow& window);
};

} // namespace vexlane
