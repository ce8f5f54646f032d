#pragma once

#include <QQuickWindow>

#include "ScreenTable.h"

namespace vexlane::screens {

/// The Orders tab on its Positions section with the search box open: Polymarket positions
/// with and without icons, gains and losses, one whose value is unknown, one whose title
/// is too long for the row, and a settled one with its redeem button; the totals above.
ScreenSetup ordersPositions(ScreenContext& context);
/// The positions of ordersPositions after a background read that failed.
ScreenSetup ordersPositionsReadFailed(ScreenContext& context);
void failPositionsRead(QQuickWindow& window);

/// The Orders tab on its Open section: back and lay orders with icons, prices, a price of
/// 0, sizes with and without cents, one placed at midnight and one without a market.
ScreenSetup ordersOpen(ScreenContext& context);

/// The Open section filtered by a search text.
ScreenSetup ordersOpenFiltered(ScreenContext& context);

/// The Orders tab on its History section: today's markets (a match with a fill of the day
/// before, a market last traded at midnight, one whose venue reports neither odds nor
/// runner), their worst results and the total; a market of an older day stays hidden.
ScreenSetup ordersHistory(ScreenContext& context);

/// Lets the History section fill in, then unfolds its first market.
void unfoldFirstMarket(QQuickWindow& window);

/// unfoldFirstMarket, then opens the day button's calendar.
void openDayCalendar(QQuickWindow& window);

/// Lets the sections attach and fill their rows, icons and times before the picture.
void letOrdersSettle(QQuickWindow& window);

} // namespace vexlane::screens
