#include "app/views/orders/betdex/BetDexPositionRows.h"

namespace vexlane {

PositionRowViewModel* BetDexPositionRows::create(const StockPosition&, const QTimeZone&, QObject*)
{
    return nullptr;
}

void BetDexPositionRows::fill(PositionRowViewModel&, const StockPosition&) {}

} // namespace vexlane
