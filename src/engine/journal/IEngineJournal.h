#pragma once

#include "base/Decimal.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/markets/EngineMarketStatus.h"
#include "engine/orders/EngineOrderStatus.h"
#include "engine/workers/EngineWorkerEnums.h"

namespace vexlane {

class EngineExecutor;
class EngineOrder;
class EngineWorker;

/// Where the engine reports what its workers do. Calls are synchronous and return at once.
class IEngineJournal {
public:
    virtual ~IEngineJournal() = default;

    /// The worker started (with its current status) or accepted a new status.
    virtual void recordWorker(const EngineWorker& worker, EngineWorkerStatus status) = 0;
    /// The worker's market status changed.
    virtual void recordMarket(const EngineWorker& worker, EngineMarketStatus status) = 0;
    /// The executor accepted a new status.
    virtual void recordExecutor(const EngineExecutor& executor, EngineExecutorStatus status) = 0;
    /// The order reached `status`, or a request on it (placing, cancelling, a refused
    /// cancel) is reported with that status.
    virtual void recordOrder(const EngineExecutor& executor, const EngineOrder& order,
                             EngineOrderStatus status) = 0;
    /// The order was aligned with the exchange after a restart.
    virtual void recordReconciled(const EngineExecutor& executor, const EngineOrder& order) = 0;
    /// The executor, which had completed, works again because the exchange took back
    /// `takenBack` of what it had matched (0: the exchange rests its order again, and its
    /// figures took nothing back); said once its orders were aligned with the exchange.
    virtual void recordReopened(const EngineExecutor& executor, const Decimal& takenBack) = 0;

protected:
    IEngineJournal() = default;
    IEngineJournal(const IEngineJournal&) = default;
    IEngineJournal& operator=(const IEngineJournal&) = default;
};

} // namespace vexlane
