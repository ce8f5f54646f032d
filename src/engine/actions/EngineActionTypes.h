#pragma once

#include "engine/actions/EngineActionType.h"
#include "engine/workers/EngineWorkerEnums.h"

namespace vexlane {

/// Conversions between a worker's status and the action type that records it. The worker
/// range of action types does not follow the status numbers (Cancelling is 105).
struct EngineActionTypes {
    /// The action type recording `status`; an unknown status gives WorkerFailed.
    static EngineActionType of(EngineWorkerStatus status) noexcept;
    /// The worker status an action type stands for; any type outside the worker range, and
    /// WorkerFailed itself, gives Failed.
    static EngineWorkerStatus workerStatus(EngineActionType type) noexcept;
};

} // namespace vexlane
