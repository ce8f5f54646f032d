#pragma once

#include "engine/storage/StoredRecords.h"
#include "stock/StockEnums.h"

namespace vexlane {

class EngineExecutor;
class EngineMarket;
class EngineOrder;
class EngineTask;
class EngineWorker;
struct EngineTrade;

/// Conversions of the engine's objects to their store rows, from their current state.
class StorageMapping {
public:
    /// The market's StockMarkets row, keyed by `stock` and the exchange's market id.
    static StoredMarket toStored(const EngineMarket& market, StockType stock);
    static StoredTask toStored(const EngineTask& task);
    static StoredWorker toStored(const EngineWorker& worker);
    /// The executor's row; its matched size and average come from its fill totals.
    static StoredExecutor toStored(const EngineExecutor& executor);
    /// The order's row, without its trades.
    static StoredOrder toStored(const EngineOrder& order);
    static StoredTrade toStored(const EngineTrade& trade);
    static EngineTrade toTrade(const StoredTrade& row);
};

} // namespace vexlane
