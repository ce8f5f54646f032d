#pragma once

#include <memory>

#include <QString>

#include "base/Logger.h"
#include "engine/runtime/EngineRuntime.h"
#include "stock/IStock.h"
#include "stock/StockEnums.h"

namespace vexlane {

class EngineActivity;
class IEngineStore;

/// What a task is given by its host. Compared by value; the store by identity.
struct EngineTaskContext {
    std::shared_ptr<IStock> stock;
    StockType stockType = StockType::Polymarket;
    QString account;
    IEngineStore* store = nullptr;
    Logger logger;
    EngineRuntime runtime;
    /// Keeps a host-made activity alive for as long as a task holds the context.
    std::shared_ptr<EngineActivity> activityOwner;

    friend bool operator==(const EngineTaskContext& a, const EngineTaskContext& b)
    {
        return a.stock == b.stock && a.stockType == b.stockType && a.account == b.account &&
               a.store == b.store && a.logger.name() == b.logger.name() && a.runtime == b.runtime;
    }
};

} // namespace vexlane
