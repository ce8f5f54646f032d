#pragma once

#include <optional>

#include <QList>
#include <QPoint>
#include <QRect>

#include "app/settings/WindowSettings.h"
#include "app/windows/WindowPlacement.h"

class QWindow;

namespace vexlane {

/// Where the connection window opens and which screen it remembers. The arithmetic is in
/// physical pixels, as WindowPlacement::workAreaOf reports a screen; the window itself has a
/// fixed size in device-independent units.
namespace ConnectionPlacement {

inline constexpr int kWidth = 650;
inline constexpr int kHeight = 430;

/// The top-left corner (physical pixels) that centres a `width` by `height` window
/// (device-independent units) on `area`, each coordinate truncated toward zero.
QPoint centre(const WindowPlacement::WorkArea& area, int width = kWidth, int height = kHeight);

/// The screen a stored record moves the window to: its index when above 0 and below
/// `screenCount`; none (the window stays centred on the primary screen) otherwise.
std::optional<qint32> storedScreen(const std::optional<WindowSettings>& record,
                                   qsizetype screenCount);

/// The index to remember on close: the first of `screens` containing `topLeft`, 0 when none;
/// where the platform does not let programs place windows, the position it reports means
/// nothing, so `ownScreen` (the index of the window's own screen, -1 when unknown) counts.
qint32 closingIndex(bool canPosition, QPoint topLeft, const QList<QRect>& screens,
                    qint32 ownScreen);

/// Centres `window` on the primary screen's working area.
void centreOnPrimary(QWindow& window);

/// Moves `window` to the screen of `index` and centres it on that screen's working area;
/// nothing when there is no such screen. Where windows cannot be placed only the screen is
/// chosen.
void placeOnScreen(QWindow& window, qint32 index);

/// The index closingIndex() gives for `window` among the application's screens.
qint32 screenIndexOf(const QWindow& window);

} // namespace ConnectionPlacement

} // namespace vexlane
