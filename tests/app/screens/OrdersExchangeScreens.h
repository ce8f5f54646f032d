#pragma once

#include <QQuickWindow>

#include "ScreenTable.h"

namespace vexlane::screens {

/// The Orders tab's sections on a Betfair session: a three-runner position unfolded to its
/// runner lines with their bets, a flat position with one figure, and one whose profit
/// Betfair did not give (no figures); sport pictures and a line icon. Its history: a settled
/// market net of commission and an open one without a value.
ScreenSetup ordersBetfair(ScreenContext& context);

/// The Orders tab's sections on a BetDex session: positions with their outcome lines, and
/// the open orders gathered per market (newest first); its history: an open market with its
/// result per traded outcome and no figure of its own, and a settled one.
ScreenSetup ordersBetDex(ScreenContext& context);

/// Lets the sections settle, then unfolds the history's first market, so that its fills
/// show under its outcome lines beside an open chevron.
void unfoldFirstHistoryMarket(QQuickWindow& window);

} // namespace vexlane::screens
