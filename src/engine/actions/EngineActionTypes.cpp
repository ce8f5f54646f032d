/*
 * Maps worker statuses to journal action types and back through two explicit switches, because the
 * numbers of the two enums do not line up and a cast or an offset would give wrong results. The
 * six statuses survive a round trip, and both directions fall back to the failed value.
 */
#include "engine/actions/EngineActionTypes.h"

namespace vexlane {

EngineActionType EngineActionTypes::of(EngineWorkerStatus status) noexcept
{
    // Without a default label, a compiler that warns about unhandled enumerators can point out a
    // new status. Failed leaves the switch by the same exit as a number outside the enum.
    switch (status) {
    case EngineWorkerStatus::Active:
        return EngineActionType::WorkerActive;
    case EngineWorkerStatus::Completed:
        return EngineActionType::WorkerCompleted;
    case EngineWorkerStatus::Hold:
        return EngineActionType::WorkerHold;
    case EngineWorkerStatus::Cancelling:
        return EngineActionType::WorkerCancelling;
    case EngineWorkerStatus::Cancelled:
        return EngineActionType::WorkerCancelled;
    case EngineWorkerStatus::Failed:
        break;
    }
    return EngineActionType::WorkerFailed;
}

EngineWorkerStatus EngineActionTypes::workerStatus(EngineActionType type) noexcept
{
    switch (type) {
    case EngineActionType::WorkerActive:
        return EngineWorkerStatus::Active;
    case EngineActionType::WorkerCompleted:
        return EngineWorkerStatus::Completed;
    case EngineActionType::WorkerHold:
        return EngineWorkerStatus::Hold;
    case EngineActionType::WorkerCancelled:
        return EngineWorkerStatus::Cancelled;
    case EngineActionType::WorkerCancelling:
        return EngineWorkerStatus::Cancelling;
    // WorkerFailed lands here together with the foreign types: MarketOpen (302), for example,
    // gives Failed.
    default:
        break;
    }
    return EngineWorkerStatus::Failed;
}

} // namespace vexlane
