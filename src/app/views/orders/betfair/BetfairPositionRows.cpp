/*
 * Picks the Betfair row for a position by the position's runtime type and copies the Betfair data
 * into it. Filling needs both a Betfair row and a Betfair position, and otherwise changes nothing.
 */
#include "app/views/orders/betfair/BetfairPositionRows.h"

#include "app/views/orders/betfair/BetfairPositionRowViewModel.h"
#include "betfair/stock/BetfairPositionRecords.h"

namespace vexlane {

PositionRowViewModel* BetfairPositionRows::create(const StockPosition& position,
                                                  const QTimeZone& zone, QObject* parent)
{
    if (!dynamic_cast<const BetfairPosition*>(&position))
        return nullptr;
    return new BetfairPositionRowViewModel(position.marketId, position.runnerId, zone, parent);
}

void BetfairPositionRows::fill(PositionRowViewModel& row, const StockPosition& position)
{
    auto* betfairRow = qobject_cast<BetfairPositionRowViewModel*>(&row);
    const auto* betfair = dynamic_cast<const BetfairPosition*>(&position);
    if (!betfairRow || !betfair)
        return;
    // Unchanged exposures keep the same line objects, so a row can be filled on every build.
    betfairRow->setExposures(betfair->exposures);
    betfairRow->setSport(betfair->sportId, betfair->sportName);
}

} // namespace vexlane
