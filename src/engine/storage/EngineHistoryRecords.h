#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "base/Decimal.h"
#include "engine/EngineDateTime.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/orders/EngineOrderStatus.h"
#include "engine/storage/StoredRecords.h"
#include "engine/tasks/EngineTaskEnums.h"
#include "engine/tasks/EngineTaskSetting.h"
#include "engine/workers/EngineWorkerEnums.h"
#include "stock/StockEnums.h"

// Read models of stored tasks for the workspace's history; built from the store's rows,
// never written back.
namespace vexlane {

/// One order of a worker's executors.
struct OrderHistory {
    qint64 id = 0;
    qint64 workerId = 0;
    qint64 placedAt = 0;
    EngineExecutorRole role = EngineExecutorRole::None;
    StockSide side = StockSide::Back;
    Decimal price;
    Decimal size;
    /// Matched size; 0 when none is stored.
    Decimal matched;
    EngineOrderStatus status = EngineOrderStatus::Pending;
    std::optional<QString> error;

    friend bool operator==(const OrderHistory&, const OrderHistory&) = default;
};

/// One worker of a stored task, with what its scope tells.
struct WorkerHistory {
    qint64 id = 0;
    /// Row id of the worker's market; 0 when none.
    qint64 stockMarketId = 0;
    QString runnerId;
    EngineDateTime startTime;
    QString eventName;
    QString runnerName;
    EngineWorkerStatus status = EngineWorkerStatus::Active;
    EngineWorkerReason reason = EngineWorkerReason::None;
    Decimal pnl;
    QList<OrderHistory> orders;

    friend bool operator==(const WorkerHistory&, const WorkerHistory&) = default;
};

/// One stored task with its workers.
struct TaskHistory {
    qint64 id = 0;
    QString name;
    EngineTaskType type = EngineTaskType::Unknown;
    EngineTaskStatus status = EngineTaskStatus::Active;
    EngineTaskStopReason stopReason = EngineTaskStopReason::None;
    QDateTime dateCreated = zeroDateTime();
    std::optional<QDateTime> closedAt;
    /// The setting read from the stored JSON by type; null when it gives none.
    std::shared_ptr<EngineTaskSetting> setting;
    QList<WorkerHistory> workers;
};

} // namespace vexlane
