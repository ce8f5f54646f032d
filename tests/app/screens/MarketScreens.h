#pragma once

#include "ScreenTable.h"

class QQuickWindow;

namespace vexlane::screens {

/// A market tree open three levels deep under two filter menus: every picture a row can
/// show (globe, sport picture, flag, logo, line icon, folder), start and live times, the
/// state dots, volumes and counts, a group heading and a loading row.
ScreenSetup marketTree(ScreenContext& context);
/// Opens the first filter menu of the market tree.
void openSportMenu(QQuickWindow& window);
/// Moves the pointer off the menu buttons, so that none is drawn hovered.
void pointAtNothing(QQuickWindow& window);

} // namespace vexlane::screens
