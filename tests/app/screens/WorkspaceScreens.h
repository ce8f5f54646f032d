#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

/// The tasks panel with drafts, live and stored tasks, one of them selected, above an
/// orders table of live and stored orders, all built from snapshots the screen makes.
ScreenSetup workspaceTables(ScreenContext& context);

} // namespace vexlane::screens
