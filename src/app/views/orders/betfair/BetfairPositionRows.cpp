#include "app/views/orders/betfair/BetfairPositionRows.h"

namespace vexlane {

PositionRowViewModel* BetfairPositionRows::create(const StockPosition&, const QTimeZone&, QObject*)
{
    return nullptr;
}

void BetfairPositionRows::fill(PositionRowViewModel&, const StockPosition&) {}

} // namespace vexlane
