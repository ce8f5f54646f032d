/*
 * Builds workers through the catalogue and ties each to its database row and its task. A new
 * worker gets its id from the inserted row, while a restored one takes over the id, status and
 * figures of an existing row before its executors and setting are loaded.
 */
#include "engine/workers/EngineWorkerFactory.h"

#include "base/Error.h"
#include "engine/EngineJson.h"
#include "engine/catalog/EngineCatalog.h"
#include "engine/executors/EngineExecutorFactory.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"
#include "engine/tasks/EngineTask.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

QCoro::Task<std::shared_ptr<EngineWorker>>
EngineWorkerFactory::createAsync(std::shared_ptr<EngineTask> task, EngineRunnerScope scope,
                                 qint64 marketRowId, CancellationToken cancel)
{
    std::shared_ptr<EngineWorker> worker = m_catalog->build(*task, scope, m_context);
    worker->marketRowId = marketRowId;
    IEngineStore& store = *m_context.store;
    // The row is made from the worker as it stands now, so marketRowId has to be set before this;
    // id is still 0.
    QCoro::Task<qint64> add = store.addWorkerAsync(StorageMapping::toStored(*worker), cancel);
    worker->id = co_await std::move(add);
    // Reached only after the insert succeeds, so a failed insert leaves the task's workers
    // unchanged.
    task->workers().insert(worker->marketId(), worker);
    co_return worker;
}

QCoro::Task<std::shared_ptr<EngineWorker>>
EngineWorkerFactory::restoreAsync(StoredWorker row, std::shared_ptr<EngineTask> task,
                                  CancellationToken cancel)
{
    // A null scope gives nullopt and the exception below; malformed JSON instead leaves as the
    // reader's JsonException.
    const std::optional<EngineRunnerScope> scope = EngineJson::readRunnerScope(row.scope);
    if (!scope)
        throw InvalidOperationException(QStringLiteral("Worker ") + QString::number(row.id) +
                                        QStringLiteral(" has no scope"));
    std::shared_ptr<EngineWorker> worker = m_catalog->build(*task, *scope, m_context);
    worker->id = row.id;
    worker->marketRowId = row.marketRowId;
    // Must precede restoreSetting: setStatus ignores changes after a terminal status, so a
    // Completed row with an unreadable setting stays Completed instead of turning Failed.
    worker->restoreStatus(row.status, row.reason);
    worker->pnl = row.pnl;
    worker->closedAt = row.closedAt;
    task->workers().insert(worker->marketId(), worker);
    const std::shared_ptr<EngineExecutorFactory> executors = m_context.executors;
    QCoro::Task<QList<StoredExecutor>> load = m_context.store->loadExecutorsAsync(row.id, cancel);
    const QList<StoredExecutor> rows = co_await std::move(load);
    for (const StoredExecutor& executorRow : rows)
        executors->restore(*worker, executorRow);
    worker->restoreSetting(row.setting);
    co_return worker;
}

} // namespace vexlane
