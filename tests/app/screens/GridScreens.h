#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

/// The depth grid of a three-way football market in play at depth 10, with its score board: a live book, two
/// drafts, working, unaccepted and filled orders.
ScreenSetup depthGrid(ScreenContext& context);

} // namespace vexlane::screens
