#pragma once

#include "engine/markets/EngineMarketStatus.h"
#include "engine/workers/EngineWorkerEnums.h"

namespace vexlane {

class EngineWorker;

/// Where the engine reports what its workers do. Calls are synchronous and return at once.
class IEngineJournal {
public:
    virtual ~IEngineJournal() = default;

    /// The worker started (with its current status) or accepted a new status.
    virtual void recordWorker(const EngineWorker& worker, EngineWorkerStatus status) = 0;
    /// The worker's market status changed.
    virtual void recordMarket(const EngineWorker& worker, EngineMarketStatus status) = 0;

protected:
    IEngineJournal() = default;
    IEngineJournal(const IEngineJournal&) = default;
    IEngineJournal& operator=(const IEngineJournal&) = default;
};

} // namespace vexlane
