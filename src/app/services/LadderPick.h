#pragma once

#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

namespace vexlane {

/// The market of a ladder window's selected tab and the outcome chosen in it. Two picks are
/// equal when both name the very same market and runner objects.
struct LadderPick {
    StockMarketPtr market;
    StockRunnerPtr runner;

    friend bool operator==(const LadderPick&, const LadderPick&) = default;
};

} // namespace vexlane
