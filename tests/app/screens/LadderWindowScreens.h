#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

/// The ladder window of a six-runner football event in play, with two market tabs; four
/// columns of the first show their books, drafts, working orders and fills, over the score
/// board.
ScreenSetup ladderWindow(ScreenContext& context);

/// The ladder window of a two-runner market with the orders panel hidden and the link
/// banner showing the connection down.
ScreenSetup ladderWindowTwo(ScreenContext& context);

} // namespace vexlane::screens
