#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

/// The workspace window in its default layout over a running engine with a live and a
/// stored task, drafts, orders, events and log lines; a live worker is selected, so the
/// properties panel shows its property table and the chart its prices.
ScreenSetup docksWindow(ScreenContext& context);

/// The same window with a draft selected: the editable property sheet and the draft bar.
ScreenSetup docksWindowDraft(ScreenContext& context);

} // namespace vexlane::screens
