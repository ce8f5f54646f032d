#pragma once

#include "ScreenTable.h"

class QQuickWindow;

namespace vexlane::screens {

// The Betfair Markets page over a fake Betfair adapter with a small catalogue.
/// All sports, tennis open: a match in play whose clock stands at the break, one later.
ScreenSetup betfairBrowserAllSports(ScreenContext& context);
/// Soccer chosen, with the search box: a match in play with its clock, score and markets.
ScreenSetup betfairBrowserSport(ScreenContext& context);
/// Horse racing: Britain open with its races, the first race open with its markets.
ScreenSetup betfairBrowserRacing(ScreenContext& context);
/// Lays the window ground under a page that draws none of its own, the pointer off its
/// buttons.
void betfairBrowserGround(QQuickWindow& window);

} // namespace vexlane::screens
