#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

/// The tasks panel with drafts, live and stored tasks, one of them selected, above an
/// orders table of live and stored orders, all built from snapshots the screen makes.
ScreenSetup workspaceTables(ScreenContext& context);

/// The chart panel of a live worker: forty minutes of books with a gap and a suspension,
/// its order markers and the kick-off, built by the workspace's chart builder.
ScreenSetup workspaceChart(ScreenContext& context);

} // namespace vexlane::screens
