#pragma once

#include "ScreenTable.h"

namespace vexlane::screens {

/// One outcome's ladder table between 1.50 and 2.52: a book on both sides with its depth
/// bars and weight of money, an own back and an own lay order, matched amounts, the last
/// trade lit, traded volume and a position's green-up figures; the mini-map beside it.
ScreenSetup ladderTable(ScreenContext& context);
/// The same with the traded column switched off.
ScreenSetup ladderTableUntraded(ScreenContext& context);

} // namespace vexlane::screens
