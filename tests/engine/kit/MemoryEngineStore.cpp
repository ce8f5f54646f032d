#include "engine/kit/MemoryEngineStore.h"

#include "base/Error.h"

namespace vexlane::test {

namespace {

QString opName(MemoryEngineStore::Op op)
{
    static const char* const names[] = {
        "SaveMarket",  "AddTask",      "SaveTask",      "AddWorker", "SaveWorker",
        "AddExecutor", "SaveExecutor", "AddOrder",      "SaveOrder", "AddTrade",
        "LoadTasks",   "LoadWorkers",  "LoadExecutors", "LoadOrders"};
    return QString::fromLatin1(names[int(op)]);
}

} // namespace

void MemoryEngineStore::check(Op op) const
{
    if (failing(op))
        throw IOException(opName(op) + QStringLiteral(" failed"));
}

std::exception_ptr MemoryEngineStore::failure(Op op) const
{
    if (!failing(op))
        return nullptr;
    return std::make_exception_ptr(IOException(opName(op) + QStringLiteral(" failed")));
}

QCoro::Task<qint64> MemoryEngineStore::saveMarketAsync(StoredMarket market, CancellationToken)
{
    check(Op::SaveMarket);
    marketSaves.push_back(market);
    for (auto& [id, row] : markets) {
        if (row.stock == market.stock && row.marketId == market.marketId) {
            // The first live time stays, as in the database.
            const std::optional<QDateTime> liveAt = row.liveAt ? row.liveAt : market.liveAt;
            row = market;
            row.id = id;
            row.liveAt = liveAt;
            co_return id;
        }
    }
    const qint64 id = m_nextMarket++;
    market.id = id;
    markets.emplace(id, std::move(market));
    co_return id;
}

QCoro::Task<qint64> MemoryEngineStore::addTaskAsync(StoredTask task, CancellationToken)
{
    check(Op::AddTask);
    const qint64 id = m_nextTask++;
    task.id = id;
    tasks.emplace(id, std::move(task));
    co_return id;
}

void MemoryEngineStore::saveTask(StoredTask task, StoreFailureHandler onFailure)
{
    if (std::exception_ptr e = failure(Op::SaveTask)) {
        onFailure(e);
        return;
    }
    taskSaves.push_back(task);
    if (task.id > 0 && tasks.count(task.id))
        tasks[task.id] = std::move(task);
}

QCoro::Task<qint64> MemoryEngineStore::addWorkerAsync(StoredWorker worker, CancellationToken)
{
    check(Op::AddWorker);
    const qint64 id = m_nextWorker++;
    worker.id = id;
    workers.emplace(id, std::move(worker));
    co_return id;
}

void MemoryEngineStore::saveWorker(StoredWorker worker, StoreFailureHandler onFailure)
{
    if (std::exception_ptr e = failure(Op::SaveWorker)) {
        onFailure(e);
        return;
    }
    workerSaves.push_back(worker);
    if (worker.id > 0 && workers.count(worker.id))
        workers[worker.id] = std::move(worker);
}

QCoro::Task<qint64> MemoryEngineStore::addExecutorAsync(StoredExecutor executor, CancellationToken)
{
    check(Op::AddExecutor);
    const qint64 id = m_nextExecutor++;
    executor.id = id;
    executors.emplace(id, std::move(executor));
    co_return id;
}

void MemoryEngineStore::saveExecutor(StoredExecutor executor, StoreFailureHandler onFailure)
{
    if (std::exception_ptr e = failure(Op::SaveExecutor)) {
        onFailure(e);
        return;
    }
    if (executor.id > 0 && executors.count(executor.id))
        executors[executor.id] = std::move(executor);
}

QCoro::Task<qint64> MemoryEngineStore::addOrderAsync(StoredOrder order, CancellationToken)
{
    check(Op::AddOrder);
    const qint64 id = m_nextOrder++;
    order.id = id;
    order.trades.clear();
    orders.emplace(id, std::move(order));
    co_return id;
}

void MemoryEngineStore::saveOrder(StoredOrder order, StoreFailureHandler onFailure)
{
    if (std::exception_ptr e = failure(Op::SaveOrder)) {
        onFailure(e);
        return;
    }
    if (order.id > 0 && orders.count(order.id)) {
        order.trades = orders[order.id].trades;
        orders[order.id] = std::move(order);
    }
}

void MemoryEngineStore::addTrade(StoredTrade trade, StoreFailureHandler onFailure)
{
    if (std::exception_ptr e = failure(Op::AddTrade)) {
        onFailure(e);
        return;
    }
    if (trade.orderId <= 0 || !orders.count(trade.orderId))
        return;
    trade.id = m_nextTrade++;
    orders[trade.orderId].trades.append(std::move(trade));
}

void MemoryEngineStore::addAction(StoredAction action)
{
    if (action.workerId > 0 && action.stockMarketId > 0)
        actions.push_back(std::move(action));
}

QCoro::Task<QList<StoredTask>> MemoryEngineStore::loadTasksAsync(StockType stock, QString account)
{
    check(Op::LoadTasks);
    QList<StoredTask> out;
    for (const auto& [id, row] : tasks)
        if (row.stock == stock && row.account == account && row.isActive)
            out.append(row);
    co_return out;
}

QCoro::Task<QList<StoredWorker>> MemoryEngineStore::loadWorkersAsync(qint64 taskId)
{
    check(Op::LoadWorkers);
    QList<StoredWorker> out;
    for (const auto& [id, row] : workers)
        if (row.taskId == taskId && row.isActive)
            out.append(row);
    co_return out;
}

QCoro::Task<QList<StoredExecutor>> MemoryEngineStore::loadExecutorsAsync(qint64 workerId,
                                                                         CancellationToken)
{
    check(Op::LoadExecutors);
    QList<StoredExecutor> out;
    for (const auto& [id, row] : executors)
        if (row.workerId == workerId)
            out.append(row);
    co_return out;
}

QCoro::Task<QList<StoredOrder>> MemoryEngineStore::loadOrdersAsync(qint64 executorId,
                                                                   CancellationToken)
{
    check(Op::LoadOrders);
    QList<StoredOrder> out;
    for (const auto& [id, row] : orders)
        if (row.executorId == executorId)
            out.append(row);
    co_return out;
}

} // namespace vexlane::test
