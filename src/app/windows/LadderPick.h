#pragma once

#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

namespace vexlane {

/// The market and runner picked in a ladder window: what the automation workspace acts on.
struct LadderPick {
    StockMarketPtr market;
    StockRunnerPtr runner;
};

} // namespace vexlane
