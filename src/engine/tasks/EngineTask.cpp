/*
 * Moves a task through its statuses and works out its end from those of its workers. A live change
 * goes through setStatus, which updates the fields, saves the row, logs, and for a terminal status
 * cancels the shared token and emits finished. settle feeds it from the worker statuses, while
 * restoreFrom writes the fields directly, so loading a row sets off none of this.
 */
#include "engine/tasks/EngineTask.h"

#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"
#include "engine/storage/StoredState.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

EngineTask::EngineTask(EngineTaskContext context) : m_context(std::move(context))
{
    dateCreated = m_context.runtime.utcNow();
}

EngineTask::~EngineTask() = default;

void EngineTask::setStatus(EngineTaskStatus status, EngineTaskStopReason reason)
{
    if (status == m_status || isTerminal(m_status))
        return;
    m_status = status;
    m_stopReason = reason;
    const bool terminal = isTerminal(status);
    if (terminal) {
        m_isActive = false;
        closedAt = m_context.runtime.utcNow();
    }
    // Saved after closedAt and m_isActive are set, so that the row of a closed task carries both,
    // and before listeners hear of the end.
    saveState();
    m_context.logger.info(u"[{TaskId}] task {Status} {Reason}", id, status, reason);
    if (terminal) {
        m_cancel.cancel();
        Q_EMIT finished(this);
    }
}

void EngineTask::settle()
{
    if (isTerminal(m_status))
        return;
    bool anyCompleted = false;
    bool allCancelled = true;
    // One unfinished worker leaves the task open. Otherwise Completed with Failed gives Completed,
    // Cancelled with Failed gives Failed, and all Cancelled gives Cancelled.
    for (const auto& [marketId, worker] : m_workers) {
        const EngineWorkerStatus s = worker->status();
        if (!isTerminal(s))
            return;
        anyCompleted = anyCompleted || s == EngineWorkerStatus::Completed;
        allCancelled = allCancelled && s == EngineWorkerStatus::Cancelled;
    }
    for (const EngineWorkerStatus s : std::as_const(m_finishedBefore)) {
        anyCompleted = anyCompleted || s == EngineWorkerStatus::Completed;
        allCancelled = allCancelled && s == EngineWorkerStatus::Cancelled;
    }
    // With nothing to count, allCancelled is still true, so without this branch the task would end
    // as Cancelled.
    if (m_workers.isEmpty() && m_finishedBefore.isEmpty()) {
        setStatus(EngineTaskStatus::Failed, EngineTaskStopReason::Error);
        return;
    }
    if (anyCompleted) {
        setStatus(EngineTaskStatus::Completed, m_stopReason);
        return;
    }
    const EngineTaskStopReason reason =
        m_stopReason == EngineTaskStopReason::None ? EngineTaskStopReason::Error : m_stopReason;
    setStatus(allCancelled ? EngineTaskStatus::Cancelled : EngineTaskStatus::Failed, reason);
}

void EngineTask::halt()
{
    // The copied pointers keep the workers alive and the loop valid even if halting one changes
    // m_workers.
    std::vector<std::shared_ptr<EngineWorker>> workers;
    for (const auto& [marketId, worker] : m_workers)
        workers.push_back(worker);
    for (const std::shared_ptr<EngineWorker>& worker : workers)
        worker->halt();
    m_cancel.cancel();
}

void EngineTask::saveState()
{
    saveStoredState(
        m_context.logger,
        [this](StoreFailureHandler onFailure) {
            m_context.store->saveTask(StorageMapping::toStored(*this), std::move(onFailure));
        },
        u"[{TaskId}] task could not be stored", id);
}

void EngineTask::restoreFrom(const StoredTask& row)
{
    id = row.id;
    name = row.name;
    dateCreated = row.dateCreated;
    m_status = row.status;
    m_stopReason = row.stopReason;
    m_isActive = row.isActive;
    closedAt = row.closedAt;
}

} // namespace vexlane
