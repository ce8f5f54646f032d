#pragma once

#include "base/Decimal.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// The top of one runner's book as the engine stores it.
struct EngineBookTop {
    Decimal backPrice;
    Decimal backSize;
    Decimal layPrice;
    Decimal laySize;
    bool inPlay = false;
    StockMarketState state = StockMarketState::Closed;

    friend bool operator==(const EngineBookTop&, const EngineBookTop&) = default;
};

} // namespace vexlane
