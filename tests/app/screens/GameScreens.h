#pragma once

#include "ScreenTable.h"
#include "stock/StockStreamRecords.h"

namespace vexlane::screens {

/// The score board: a football match at 67 minutes with goals, cards and corners on both
/// sides, and a tennis match in its third set with the home player serving.
ScreenSetup scoreBoard(ScreenContext& context);

/// The football update of the score-board screen (game id "g-football"): 67 minutes, 2 – 1.
StockGameUpdate footballAt67();

} // namespace vexlane::screens
