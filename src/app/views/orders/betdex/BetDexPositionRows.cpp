/*
 * Decides by a position's dynamic type whether it gets a BetDex row, and copies exposures and
 * sport into such a row. A new row has neither until fill() runs.
 */
#include "app/views/orders/betdex/BetDexPositionRows.h"

#include "app/views/orders/betdex/BetDexPositionRowViewModel.h"
#include "betdex/stock/BetDexAccount.h"

namespace vexlane {

PositionRowViewModel* BetDexPositionRows::create(const StockPosition& position,
                                                 const QTimeZone& zone, QObject* parent)
{
    if (!dynamic_cast<const betdex::BetDexPosition*>(&position))
        return nullptr;
    return new BetDexPositionRowViewModel(position.marketId, position.runnerId, zone, parent);
}

void BetDexPositionRows::fill(PositionRowViewModel& row, const StockPosition& position)
{
    auto* betDexRow = qobject_cast<BetDexPositionRowViewModel*>(&row);
    const auto* betDex = dynamic_cast<const betdex::BetDexPosition*>(&position);
    // Both the row and the position must be BetDex's; a mismatched pair is left as it is.
    if (!betDexRow || !betDex)
        return;
    betDexRow->setExposures(betDex->exposures);
    betDexRow->setSport(betDex->sportId, betDex->sportName);
}

bool BetDexPositionRows::isExposureOnly(const StockPosition& position)
{
    // The type alone decides, so a position with no exposures counts too.
    return dynamic_cast<const betdex::BetDexPosition*>(&position) != nullptr;
}

} // namespace vexlane
