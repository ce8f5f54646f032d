#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "base/Decimal.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/markets/EngineMarketStatus.h"
#include "engine/orders/EngineOrderStatus.h"
#include "engine/tasks/EngineTaskEnums.h"
#include "engine/tasks/EngineTaskSetting.h"
#include "engine/workers/EngineRunnerScope.h"
#include "engine/workers/EngineWorkerEnums.h"
#include "stock/StockEnums.h"

namespace vexlane {

class EngineExecutor;
class EngineOrder;
class EngineTask;
class EngineWorker;

/// One order as it stood when the snapshot was taken.
struct OrderSnapshot {
    /// Unique among the orders of this process, stored or not.
    quint64 key = 0;
    qint64 workerId = 0;
    EngineExecutorRole role = EngineExecutorRole::None;
    StockSide side = StockSide::Back;
    /// Unix milliseconds.
    qint64 placedAt = 0;
    Decimal price;
    Decimal size;
    std::optional<Decimal> matched;
    EngineOrderStatus status = EngineOrderStatus::Pending;
    std::optional<QString> error;

    static OrderSnapshot of(const EngineExecutor& executor, qint64 workerId,
                            const EngineOrder& order);

    friend bool operator==(const OrderSnapshot&, const OrderSnapshot&) = default;
};

/// One worker as it stood when the snapshot was taken, with the orders of its executors.
struct WorkerSnapshot {
    qint64 id = 0;
    qint64 taskId = 0;
    /// The StockMarkets row id of its market; 0 while there is none.
    qint64 marketRowId = 0;
    QString marketId;
    /// The scope, with the runner id of a runner scope (empty otherwise).
    EngineRunnerScope scope;
    EngineWorkerStatus status = EngineWorkerStatus::Active;
    EngineWorkerReason reason = EngineWorkerReason::None;
    EngineMarketStatus marketStatus = EngineMarketStatus::Inactive;
    std::optional<bool> inPlay;
    Decimal pnl;
    /// Every order of every executor, executors in role order, orders as placed.
    std::vector<OrderSnapshot> orders;

    static WorkerSnapshot of(const EngineWorker& worker);

    friend bool operator==(const WorkerSnapshot&, const WorkerSnapshot&) = default;
};

/// One task as it stood when the snapshot was taken, with a copy of its setting.
struct TaskSnapshot {
    qint64 id = 0;
    QString name;
    EngineTaskType type = EngineTaskType::Unknown;
    EngineTaskStatus status = EngineTaskStatus::Active;
    EngineTaskStopReason stopReason = EngineTaskStopReason::None;
    /// A copy owned by the snapshot: later edits of the task's setting do not reach it.
    std::shared_ptr<const EngineTaskSetting> setting;
    std::vector<WorkerSnapshot> workers;

    static TaskSnapshot of(const EngineTask& task);
};

/// What a running engine holds, as values: readers never see the live objects.
struct EngineSnapshot {
    /// Differs for every host of this process; 0 for no host.
    quint64 generation = 0;
    /// How many tasks have left this host so far, each after its final row was sent to the
    /// store: a reader that sees it grow reads the history again, also for a task that
    /// started and ended between two of its looks.
    quint64 finishedTasks = 0;
    std::vector<TaskSnapshot> tasks;
};

} // namespace vexlane
