#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

/// The order cards: a back draft and a lay draft with a stake that is no number, a
/// working order, its mirror, an order waiting out a 3 s bet delay and one not yet
/// accepted, a fill closed and one opened, and a grid draft.
ScreenSetup orderCards(ScreenContext& context);

} // namespace vexlane::screens
