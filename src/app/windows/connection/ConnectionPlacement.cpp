/*
 * Computes where the connection window goes and which screen index is remembered for it.
 * storedScreen() filters a saved index, placeOnScreen() applies one, and screenIndexOf() gathers
 * the live screen data that closingIndex() turns into the index to save. Positions are set only
 * where the platform lets programs place windows.
 */
#include "app/windows/connection/ConnectionPlacement.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/AppShared_p.h"
#include "app/settings/WindowStateManager.h"

namespace vexlane::ConnectionPlacement {

namespace {

using appshared::truncated;

} // namespace

QPoint centre(const WindowPlacement::WorkArea& area, int width, int height)
{
    // The window size is scaled to physical pixels first. For a width of 650 at scaling 1.5 on an
    // area 1920 wide starting at 0, (1920 - 975) * 0.5 = 472.5, which truncates to 472.
    const double s = area.scaling;
    return QPoint(truncated(area.x + (area.width - width * s) * 0.5),
                  truncated(area.y + (area.height - height * s) * 0.5));
}

std::optional<qint32> storedScreen(const std::optional<WindowSettings>& record,
                                   qsizetype screenCount)
{
    // Index 0 gives none, just like a missing record or a screen that is no longer attached.
    if (!record || record->screenIndex <= 0 || record->screenIndex >= screenCount)
        return std::nullopt;
    return record->screenIndex;
}

qint32 closingIndex(bool canPosition, QPoint topLeft, const QList<QRect>& screens,
                    qint32 ownScreen)
{
    if (!canPosition)
        return ownScreen >= 0 && ownScreen < screens.size() ? ownScreen : 0;
    return WindowStateManager::screenIndexOf(topLeft, screens);
}

void centreOnPrimary(QWindow& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !WindowPlacement::canPosition())
        return;
    const QRect area = screen->availableGeometry();
    // Both sizes come from Qt in device-independent units, so no scaling is applied here, unlike
    // in centre().
    window.setPosition(area.x() + (area.width() - window.width()) / 2,
                       area.y() + (area.height() - window.height()) / 2);
}

void placeOnScreen(QWindow& window, qint32 index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return;
    QScreen* screen = screens.at(index);
    // The screen is set before the placement check, so the choice still counts where positions
    // cannot be set.
    window.setScreen(screen);
    if (!WindowPlacement::canPosition())
        return;
    const WindowPlacement::WorkArea area = WindowPlacement::workAreaOf(*screen);
    window.setPosition(WindowPlacement::logical(centre(area), area.scaling));
}

qint32 screenIndexOf(const QWindow& window)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> bounds;
    bounds.reserve(screens.size());
    // The bounds keep the order of the screens, so a position found in them is also a screen
    // index.
    for (const QScreen* screen : screens)
        bounds.append(screen->geometry());
    const qint32 own = window.screen() ? qint32(screens.indexOf(window.screen())) : -1;
    return closingIndex(WindowPlacement::canPosition(), window.position(), bounds, own);
}

} // namespace vexlane::ConnectionPlacement
