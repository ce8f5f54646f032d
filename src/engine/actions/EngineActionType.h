#pragma once

#include <QtGlobal>

#include "base/EnumNames.h"

namespace vexlane {

/// What an action-journal row records. The hundreds digit is the kind of event: 1 worker
/// status, 2 game event, 3 market status (300 + EngineMarketStatus), 4 reconciliation,
/// 5 executor status (500 + EngineExecutorStatus; 510 a completed executor reopened), 6 order
/// status (600 + EngineOrderStatus).
/// The worker range does not follow EngineWorkerStatus's numbers.
enum class EngineActionType : qint32 {
    None = 0,
    WorkerActive = 100,
    WorkerCompleted = 101,
    WorkerHold = 102,
    WorkerCancelled = 103,
    WorkerFailed = 104,
    WorkerCancelling = 105,
    Goal = 200,
    GoalCancel = 201,
    YellowCard = 210,
    RedCard = 211,
    KickOff = 220,
    HalfTime = 221,
    SecondHalf = 222,
    FullTime = 223,
    MarketUnknown = 300,
    MarketInactive = 301,
    MarketOpen = 302,
    MarketLive = 303,
    MarketSuspended = 304,
    MarketClosed = 305,
    Reconciled = 400,
    ExternalFill = 410,
    ExecutorActive = 500,
    ExecutorCompleted = 501,
    ExecutorCancelled = 502,
    ExecutorFailed = 503,
    ExecutorClosed = 504,
    /// A completed executor works again: the exchange took back a match (TakenBack says how
    /// much).
    ExecutorReopened = 510,
    OrderPending = 600,
    OrderPlacing = 610,
    OrderCanceling = 611,
    OrderReplacing = 612,
    OrderUpdating = 613,
    OrderAccepted = 621,
    OrderRejected = 622,
    OrderCancelRejected = 623,
    OrderCancelUnconfirmed = 624,
    OrderExecutable = 631,
    OrderTraded = 632,
    OrderFilled = 633,
    OrderCancelled = 634,
    OrderLapsed = 635,
    OrderVoided = 636,
};

const EnumNames<EngineActionType>& enumNames(EngineActionType);

} // namespace vexlane
