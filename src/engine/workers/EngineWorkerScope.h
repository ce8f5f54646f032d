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

} // namespace vexlane
