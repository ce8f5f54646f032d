/*
 * Saves and reloads window bounds as JSON, and works out which screen a window is on. save() and
 * restore() reach the same file through AppPaths::windowStateFile() and log exceptions, so a bad
 * state file costs only the remembered bounds. The class itself holds no state.
 */
#include "app/settings/WindowStateManager.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/AppFiles.h"
#include "app/AppPaths.h"
#include "app/AppShared_p.h"
#include "app/settings/AppSettingsJson.h"
#include "base/Error.h"
#include "base/Logger.h"

namespace vexlane {

namespace {

using appshared::programLog;

void logFailure(const std::exception& error)
{
    programLog().error(error, u"{Message}", exceptionMessage(error));
}

} // namespace

QString WindowStateManager::folder()
{
    return AppPaths::windowStatesFolder();
}

void WindowStateManager::save(Qt::WindowStates state, const QString& name,
                              const WindowSettings& settings)
{
    if (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (AppPaths::keepsNothing())
        return; // a session that keeps nothing leaves the states where they are
    try {
        AppFiles::writeWhole(AppPaths::windowStateFile(name), AppSettingsJson::write(settings));
    } catch (const std::exception& e) {
        logFailure(e);
    }
}

std::optional<WindowSettings> WindowStateManager::restore(const QString& name)
{
    const QString path = AppPaths::windowStateFile(name);
    // Checked first, so a window that was never saved gives none without an entry in the log.
    if (!QFile::exists(path))
        return std::nullopt;
    try {
        return AppSettingsJson::readWindow(AppFiles::readWhole(path));
    } catch (const std::exception& e) {
        logFailure(e);
        return std::nullopt;
    }
}

qint32 WindowStateManager::screenIndexOf(QPoint position, const QList<QRect>& screens)
{
    // With screens at x 0..1919 and 1920..3839, a window at x = 1920 gives 1; one at x = -5 lies
    // on neither and gives 0.
    for (qsizetype i = 0; i < screens.size(); ++i)
        if (screens[i].contains(position))
            return qint32(i);
    return 0;
}

qint32 WindowStateManager::screenIndexOf(const QWindow& window)
{
    // The order of QGuiApplication::screens() is kept, because the returned index is a position in
    // that list.
    QList<QRect> bounds;
    const QList<QScreen*> screens = QGuiApplication::screens();
    bounds.reserve(screens.size());
    for (const QScreen* screen : screens)
        bounds.append(screen->geometry());
    return screenIndexOf(window.position(), bounds);
}

} // namespace vexlane
