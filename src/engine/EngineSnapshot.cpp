/*
 * Copies live tasks, workers and orders into plain values. TaskSnapshot::of takes the task's own
 * fields, then calls WorkerSnapshot::of for its workers, which calls OrderSnapshot::of for the
 * orders of their executors. No lock is taken during this walk, so the caller must keep the live
 * objects from changing until it returns.
 */
#include "engine/EngineSnapshot.h"

#include "engine/executors/EngineExecutor.h"
#include "engine/orders/EngineOrder.h"
#include "engine/tasks/EngineTask.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

namespace {

/// A copy of `setting`; null for a kind that cannot be copied.
std::shared_ptr<const EngineTaskSetting> copyOf(const EngineTaskSetting& setting)
{
    // Copied as the derived type, since a copy through the base would lose the limit fields. A new
    // setting kind needs its own branch here, or its snapshots carry a null setting.
    if (const auto* limit = dynamic_cast<const LimitTaskSetting*>(&setting))
        return std::make_shared<const LimitTaskSetting>(*limit);
    return nullptr;
}

EngineRunnerScope scopeOf(const EngineWorker& worker)
{
    EngineRunnerScope scope;
    // Fills only the base part of the scope; the runner id is not in it and is set on its own.
    static_cast<EngineWorkerScope&>(scope) = worker.baseScope();
    scope.runnerId = worker.runnerId();
    return scope;
}

} // namespace

OrderSnapshot OrderSnapshot::of(const EngineExecutor& executor, qint64 workerId,
                                const EngineOrder& order)
{
    OrderSnapshot s;
    s.key = order.key();
    s.workerId = workerId;
    // Role and side are taken from the executor, the rest of the state from the order.
    s.role = executor.role();
    s.side = executor.side;
    s.placedAt = order.placedAt;
    s.price = order.price;
    s.size = order.size;
    s.matched = order.sizeMatched;
    s.status = order.status;
    s.error = order.error;
    return s;
}

WorkerSnapshot WorkerSnapshot::of(const EngineWorker& worker)
{
    WorkerSnapshot s;
    s.id = worker.id;
    s.taskId = worker.taskId();
    s.marketRowId = worker.marketRowId;
    s.marketId = worker.marketId();
    s.scope = scopeOf(worker);
    s.status = worker.status();
    s.reason = worker.reason();
    s.marketStatus = worker.marketStatus();
    s.inPlay = worker.inPlay();
    s.pnl = worker.pnl;
    for (const auto& [role, executor] : worker.executors()) {
        if (!executor)
            continue;
        for (const auto& order : executor->orders())
            s.orders.push_back(OrderSnapshot::of(*executor, worker.id, *order));
    }
    return s;
}

TaskSnapshot TaskSnapshot::of(const EngineTask& task)
{
    TaskSnapshot s;
    s.id = task.id;
    s.name = task.name;
    s.type = task.type();
    s.status = task.status();
    s.stopReason = task.stopReason();
    s.setting = copyOf(task.baseSetting());
    // An upper bound: null entries count here but are skipped below.
    s.workers.reserve(task.workers().size());
    for (const auto& [key, worker] : task.workers())
        if (worker)
            s.workers.push_back(WorkerSnapshot::of(*worker));
    return s;
}

} // namespace vexlane
