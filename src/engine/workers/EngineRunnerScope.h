#pragma once

#include <QString>

#include "engine/workers/EngineWorkerScope.h"

namespace vexlane {

/// The scope of a limit worker: one outcome of the market. Stored as JSON in the worker's
/// row (EngineJson).
struct EngineRunnerScope : EngineWorkerScope {
    QString runnerId;

    /// "EngineRunnerScope { MarketId = …, EventId = …, EventName = …, StartTime = …,
    /// RunnerName = …, RunnerId = … }", the start time as ISO 8601 to the millisecond.
    QString toString() const;

    friend bool operator==(const EngineRunnerScope&, const EngineRunnerScope&) = default;
};

} // namespace vexlane
