#pragma once

#include <QtGlobal>

#include "base/EnumNames.h"

namespace vexlane {

/// The life of a task. Completed, Cancelled and Failed are terminal. Stored by number.
enum class EngineTaskStatus : qint32 {
    Active = 0,
    Completed = 1,
    Hold = 2,
    Cancelling = 3,
    Cancelled = 4,
    Failed = 5,
};

/// Why a task stopped; None while it runs. Stored by number.
enum class EngineTaskStopReason : qint32 {
    None = 0,
    NoBalance = 1,
    ApiInactive = 2,
    UserPaused = 3,
    UserStopped = 4,
    Error = 5,
    Risk = 6,
};

/// Kind of a task. Only Limit can be built; a stored PingPong row cannot be restored.
enum class EngineTaskType : qint32 { Unknown = 0, Limit = 1, PingPong = 4 };

const EnumNames<EngineTaskStatus>& enumNames(EngineTaskStatus);
const EnumNames<EngineTaskStopReason>& enumNames(EngineTaskStopReason);
const EnumNames<EngineTaskType>& enumNames(EngineTaskType);

/// Completed, Cancelled or Failed: every later status change is ignored.
constexpr bool isTerminal(EngineTaskStatus status) noexcept
{
    return status == EngineTaskStatus::Completed || status == EngineTaskStatus::Cancelled ||
           status == EngineTaskStatus::Failed;
}

} // namespace vexlane
