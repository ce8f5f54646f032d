/*
 * Brings executors into a worker by two paths. A new one gets its role, is stored, takes the id of
 * its row and is started; a stored one is built from its row, has its saved state put back and is
 * handed to the worker without being started.
 */
#include "engine/executors/EngineExecutorFactory.h"

#include "engine/EngineErrors.h"
#include "engine/executors/LimitExecutor.h"
#include "engine/orders/EngineOrderRef.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

// An executor whose worker() is null skips the worker's slot but is still stored and started.
QCoro::Task<std::shared_ptr<EngineExecutor>> EngineExecutorFactory::registerAsync(
    EngineExecutorRole role, std::shared_ptr<EngineExecutor> executor, CancellationToken cancel)
{
    executor->setRole(role);
    if (const std::shared_ptr<EngineWorker> worker = executor->worker())
        worker->setExecutor(role, executor);
    // The row is made from the executor as it stands here, so the role has to be set before.
    QCoro::Task<qint64> add =
        m_store->addExecutorAsync(StorageMapping::toStored(*executor), cancel);
    const qint64 id = co_await std::move(add);
    // The id comes before start(), so the running executor already knows its row; its orders are
    // loaded by that id.
    executor->setId(id);
    executor->start();
    co_return executor;
}

std::shared_ptr<EngineExecutor> EngineExecutorFactory::restore(EngineWorker& worker,
                                                               const StoredExecutor& row)
{
    std::shared_ptr<EngineExecutor> executor = build(worker, row);
    executor->setId(row.id);
    executor->setRole(row.role);
    executor->createdAt = row.createdAt;
    executor->restoreStatus(row.status, row.reason);
    executor->restoreReopenedFrom(row.reopenedFrom);
    // The saved totals are set as they are; no fills are folded in again.
    executor->fill().setTotals(EngineExecutorFill::Progress{row.avgPriceMatched, row.sizeMatched});
    executor->restoreSetting(row.setting);
    // Last on purpose: when build or restoreSetting throws, the worker's slot for this role is
    // untouched.
    worker.setExecutor(executor->role(), executor);
    return executor;
}

// Fills in only what describes the order to work; id, role, status and totals are left to
// restore().
std::shared_ptr<EngineExecutor> EngineExecutorFactory::build(EngineWorker& worker,
                                                             const StoredExecutor& row)
{
    if (row.type != EngineExecutorType::Limit)
        throw engineOutOfRange(QStringLiteral("Unsupported executor type"), QStringLiteral("row"),
                               enumNames(row.type).toString(row.type));
    auto executor = std::make_shared<LimitExecutor>(worker);
    executor->marketId = row.marketId;
    executor->runnerId = row.runnerId;
    executor->side = row.side;
    executor->price = row.price;
    executor->size = row.size;
    executor->keepInPlay = row.keepInPlay;
    executor->reference = EngineOrderRef::encode(row.workerId, worker.taskId());
    return executor;
}

} // namespace vexlane
