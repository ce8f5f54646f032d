#pragma once

#include <QtGlobal>

#include "base/EnumNames.h"

namespace vexlane {

/// The life of an executor. Completed, Failed and Closed are final; Cancelled is not.
enum class EngineExecutorStatus : quint8 {
    Active = 0,
    Completed = 1,
    Cancelled = 2,
    Failed = 3,
    Closed = 4,
};

/// Reason of an executor's last status change.
enum class EngineExecutorReason : quint8 {
    None = 0,
    Exception = 1,
    Canceled = 2,
    Completed = 3,
    Aborted = 4,
    MarketVersion = 5,
    Deviation = 6,
    MaxAttempts = 7,
    OrderFinished = 8,
    ReconcileMiss = 9,
    LoopCrash = 10,
    DataBaseError = 11,
    BetNotFound = 12,
    ApiError = 13,
    ReplaceError = 14,
    PlaceError = 15,
    WorkerFinished = 16,
    MinBetSize = 17,
    BetRecovery = 18,
};

/// Role of an executor in its worker; the limit worker's only executor enters.
enum class EngineExecutorRole : quint8 { None = 0, Enter = 1, Exit = 2, Close = 3 };

/// Kind of an executor; only Limit is built.
enum class EngineExecutorType : qint32 { Unknown = 0, Limit = 2, PingPong = 6 };

const EnumNames<EngineExecutorStatus>& enumNames(EngineExecutorStatus);
const EnumNames<EngineExecutorReason>& enumNames(EngineExecutorReason);
const EnumNames<EngineExecutorRole>& enumNames(EngineExecutorRole);
const EnumNames<EngineExecutorType>& enumNames(EngineExecutorType);

} // namespace vexlane
