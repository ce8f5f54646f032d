#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

/// The score board: a football match at 67 minutes with goals, cards and corners on both
/// sides, and a tennis match in its third set with the home player serving.
ScreenSetup scoreBoard(ScreenContext& context);

} // namespace vexlane::screens
