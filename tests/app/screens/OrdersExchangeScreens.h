#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

/// The Orders tab's sections on a Betfair session: a three-runner position unfolded to its
/// runner lines with their bets, a flat position with one figure, and one whose profit
/// Betfair did not give (no figures); sport pictures and a line icon.
ScreenSetup ordersBetfair(ScreenContext& context);

/// The Orders tab's sections on a BetDex session: positions with their outcome lines, and
/// the open orders gathered per market (newest first) with a plain row between the markets.
ScreenSetup ordersBetDex(ScreenContext& context);

} // namespace vexlane::screens
