#pragma once

#include <QQuickWindow>

#include "ScreenTable.h"

namespace vexlane::screens {

/// The Orders tab on its Positions section with the search box open: Polymarket positions
/// with and without icons, gains and losses, one whose value is unknown, one whose title
/// is too long for the row, and a settled one with its redeem button; the totals above.
ScreenSetup ordersPositions(ScreenContext& context);

/// The Orders tab on its Open section: back and lay orders with icons, prices, a price of
/// 0, sizes with and without cents, one placed at midnight and one without a market.
ScreenSetup ordersOpen(ScreenContext& context);

/// The Open section filtered by a search text.
ScreenSetup ordersOpenFiltered(ScreenContext& context);

/// Lets the sections attach and fill their rows, icons and times before the picture.
void letOrdersSettle(QQuickWindow& window);

} // namespace vexlane::screens
