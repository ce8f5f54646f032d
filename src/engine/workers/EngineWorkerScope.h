#pragma once

#include <QString>

#include "engine/EngineDateTime.h"

namespace vexlane {

/// The market a worker trades. Compared by value over all members.
struct EngineWorkerScope {
    QString marketId;
    QString eventId;
    QString eventName;
    /// Start of the event; zero when the market has none.
    EngineDateTime startTime;
    QString runnerName;

    friend bool operator==(const EngineWorkerScope&, const EngineWorkerScope&) = default;
};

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
