#pragma once

#include <QtGlobal>

#include "base/EnumNames.h"

namespace vexlane {

/// The life of a worker; same members and numbers as EngineTaskStatus. Stored by number.
enum class EngineWorkerStatus : qint32 {
    Active = 0,
    Completed = 1,
    Hold = 2,
    Cancelling = 3,
    Cancelled = 4,
    Failed = 5,
};

/// How far a worker has got with its position. Kept in the worker's JSON setting.
enum class EngineWorkerPhase : qint32 {
    Pending = 0,
    Enter = 1,
    Entering = 2,
    Entered = 3,
    Exit = 4,
    Exiting = 5,
    Exited = 6,
    Close = 7,
    Closing = 8,
    Closed = 9,
};

/// Reason of a worker's last status change. Stored by number.
enum class EngineWorkerReason : qint32 {
    None = 0,
    Exception = 1,
    Canceled = 2,
    Completed = 3,
    TakeProfit = 4,
    StopLoss = 5,
    Settled = 6,
    Manual = 7,
    Restore = 8,
    Error = 9,
    SerializeError = 10,
    PhaseError = 11,
    NoScore = 12,
    MarketClosed = 13,
    SizeError = 14,
    EmptyPosition = 15,
    MandateError = 16,
    Closed = 17,
};

const EnumNames<EngineWorkerStatus>& enumNames(EngineWorkerStatus);
const EnumNames<EngineWorkerPhase>& enumNames(EngineWorkerPhase);
const EnumNames<EngineWorkerReason>& enumNames(EngineWorkerReason);

/// Completed, Cancelled or Failed: every later status change is ignored.
constexpr bool isTerminal(EngineWorkerStatus status) noexcept
{
    return status == EngineWorkerStatus::Completed || status == EngineWorkerStatus::Cancelled ||
           status == EngineWorkerStatus::Failed;
}

} // namespace vexlane
