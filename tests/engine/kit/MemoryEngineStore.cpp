/*
 * Keeps engine rows in maps and answers store calls from them, with failures and waits that a test
 * can switch on. Adds give out ids through insert; saves replace an existing row through update
 * and report failures to a handler. Accepted saves are also logged as they were passed in, so a
 * test can check the calls apart from the resulting rows. Loads filter the maps and return copies
 * in id order. Rows link upward by id: order to executor, executor to worker, worker to task.
 */
#include "engine/kit/MemoryEngineStore.h"

#include <algorithm>

#include "base/Error.h"
#include "engine/orders/EngineOrderStatusExtensions.h"

namespace vexlane::test {

namespace {

QString opName(MemoryEngineStore::Op op)
{
    // Indexed by the enum's value, so the names must stay in the order of Op, and a new operation
    // needs its name at the same position.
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

// Gives the same error as check, but as a value, for saves that hand it to their handler instead
// of throwing.
std::exception_ptr MemoryEngineStore::failure(Op op) const
{
    if (!failing(op))
        return nullptr;
    return std::make_exception_ptr(IOException(opName(op) + QStringLiteral(" failed")));
}

void MemoryEngineStore::hold(Op op)
{
    // A second hold keeps the existing one-shot. Replacing it would leave the earlier waiters on
    // an object that release no longer finds.
    if (!m_holds.value(int(op)))
        m_holds.insert(int(op), std::make_shared<OneShot<void>>());
}

void MemoryEngineStore::release(Op op)
{
    // The hold leaves the map before it is completed, so a call made by a resumed waiter passes
    // the gate instead of finding the old hold.
    if (const std::shared_ptr<OneShot<void>> held = m_holds.take(int(op)))
        held->trySetResult();
}

QCoro::Task<void> MemoryEngineStore::gate(Op op)
{
    // This copy keeps the one-shot alive after release has taken it out of the map.
    const std::shared_ptr<OneShot<void>> held = m_holds.value(int(op));
    if (!held)
        co_return;
    ++m_waiting[int(op)];
    // The wait gets no cancellation token, so cancelling a held call does not end it; only release
    // does.
    QCoro::Task<void> wait = held->wait();
    co_await std::move(wait);
    --m_waiting[int(op)];
}

QCoro::Task<qint64> MemoryEngineStore::saveMarketAsync(StoredMarket market, CancellationToken)
{
    QCoro::Task<void> held = gate(Op::SaveMarket);
    co_await std::move(held);
    // Checked after the gate, so a failure set while the save is held takes effect on release. A
    // held save is not in marketSaves yet either.
    check(Op::SaveMarket);
    marketSaves.push_back(market);
    for (auto& [id, row] : markets) {
        // A market is recognised by stock and market id, not by the row id passed in. Saving the
        // same market twice therefore updates one row and returns the same id both times.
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

template <typename Row>
qint64 MemoryEngineStore::insert(Op op, std::map<qint64, Row>& rows, qint64& next, Row row)
{
    // A failing add throws before the counter moves, so no id is lost: after ids 1 and 2 and one
    // failed add, the next row still gets 3.
    check(op);
    const qint64 id = next++;
    row.id = id;
    rows.emplace(id, std::move(row));
    return id;
}

template <typename Row>
bool MemoryEngineStore::update(Op op, std::map<qint64, Row>& rows, Row row,
                               const StoreFailureHandler& onFailure)
{
    if (std::exception_ptr e = failure(op)) {
        onFailure(e);
        return false;
    }
    // A save for an id without a row, such as 0, is dropped without a report and still returns
    // true. It never creates a row.
    if (row.id > 0 && rows.count(row.id))
        rows[row.id] = std::move(row);
    return true;
}

QCoro::Task<qint64> MemoryEngineStore::addTaskAsync(StoredTask task, CancellationToken)
{
    co_return insert(Op::AddTask, tasks, m_nextTask, std::move(task));
}

void MemoryEngineStore::saveTask(StoredTask task, StoreFailureHandler onFailure)
{
    // Logged before the row is moved away, and only if the save will not fail. A save whose id has
    // no row is logged all the same.
    if (!failing(Op::SaveTask))
        taskSaves.push_back(task);
    update(Op::SaveTask, tasks, std::move(task), onFailure);
}

QCoro::Task<qint64> MemoryEngineStore::addWorkerAsync(StoredWorker worker, CancellationToken)
{
    // The row gets its id only after the release, so workers held together are numbered in the
    // order they resume.
    QCoro::Task<void> held = gate(Op::AddWorker);
    co_await std::move(held);
    co_return insert(Op::AddWorker, workers, m_nextWorker, std::move(worker));
}

void MemoryEngineStore::saveWorker(StoredWorker worker, StoreFailureHandler onFailure)
{
    if (!failing(Op::SaveWorker))
        workerSaves.push_back(worker);
    update(Op::SaveWorker, workers, std::move(worker), onFailure);
}

QCoro::Task<qint64> MemoryEngineStore::addExecutorAsync(StoredExecutor executor, CancellationToken)
{
    co_return insert(Op::AddExecutor, executors, m_nextExecutor, std::move(executor));
}

void MemoryEngineStore::saveExecutor(StoredExecutor executor, StoreFailureHandler onFailure)
{
    if (!failing(Op::SaveExecutor))
        executorSaves.push_back(executor);
    update(Op::SaveExecutor, executors, std::move(executor), onFailure);
}

QCoro::Task<qint64> MemoryEngineStore::addOrderAsync(StoredOrder order, CancellationToken)
{
    // A new order starts without fills; they enter only through addTrade.
    order.trades.clear();
    co_return insert(Op::AddOrder, orders, m_nextOrder, std::move(order));
}

void MemoryEngineStore::saveOrder(StoredOrder order, StoreFailureHandler onFailure)
{
    // The log keeps the trades the caller passed, while the row below keeps those already stored.
    if (!failing(Op::SaveOrder))
        orderSaves.push_back(order);
    // A save keeps the fills already stored with the order.
    if (const auto it = orders.find(order.id); it != orders.end())
        order.trades = it->second.trades;
    update(Op::SaveOrder, orders, std::move(order), onFailure);
}

QCoro::Task<void> MemoryEngineStore::saveOrderAsync(StoredOrder order, CancellationToken)
{
    // Throws here so the caller sees the failure. Nothing suspends between this check and the
    // save, so the empty handler has no failure to hide.
    check(Op::SaveOrder);
    saveOrder(std::move(order), [](std::exception_ptr) {});
    co_return;
}

void MemoryEngineStore::addTrade(StoredTrade trade, StoreFailureHandler onFailure)
{
    if (std::exception_ptr e = failure(Op::AddTrade)) {
        onFailure(e);
        return;
    }
    // A trade for an unknown order is dropped without a report and uses up no trade id.
    if (trade.orderId <= 0 || !orders.count(trade.orderId))
        return;
    trade.id = m_nextTrade++;
    orders[trade.orderId].trades.append(std::move(trade));
}

void MemoryEngineStore::addAction(StoredAction action)
{
    // Actions without a stored worker and market id are ignored.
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

QCoro::Task<QList<StoredWorker>> MemoryEngineStore::loadFinishedWorkersAsync(qint64 taskId)
{
    check(Op::LoadWorkers);
    QList<StoredWorker> out;
    for (const auto& [id, row] : workers)
        if (row.taskId == taskId && !row.isActive)
            out.append(row);
    co_return out;
}

QCoro::Task<QList<StoredUnsettledWorker>>
MemoryEngineStore::loadUnsettledWorkersAsync(StockType stock, QString account)
{
    check(Op::LoadWorkers);
    QList<StoredUnsettledWorker> out;
    // Finds workers that a load of active tasks and their active workers would miss, because the
    // task or the worker is closed, but which still have an order that may be working.
    for (const auto& [workerId, worker] : workers) {
        const auto task = tasks.find(worker.taskId);
        if (task == tasks.end() || task->second.stock != stock ||
            task->second.account != account || (task->second.isActive && worker.isActive))
            continue;
        const auto& id = workerId; // a structured binding, which clang 14 cannot capture
        const bool working = std::any_of(orders.cbegin(), orders.cend(), [&](const auto& entry) {
            const StoredOrder& order = entry.second;
            const auto executor = executors.find(order.executorId);
            // A pending order without a bet id counts too: it was stored, but no answer with an id
            // has been recorded, so it may exist at the exchange. With a bet id, the status must
            // be live.
            const bool unanswered =
                order.betId.isEmpty() && order.status == EngineOrderStatus::Pending;
            return executor != executors.end() && executor->second.workerId == id &&
                   (unanswered ||
                    (!order.betId.isEmpty() && EngineOrderStatusExtensions::isLive(order.status)));
        });
        if (working)
            out.append(StoredUnsettledWorker{task->second, worker});
    }
    co_return out;
}

QCoro::Task<QList<StoredCompletedWorker>>
MemoryEngineStore::loadCompletedWorkersAsync(StockType stock, QString account, QDateTime since)
{
    check(Op::LoadWorkers);
    QList<StoredCompletedWorker> out;
    for (const auto& [workerId, worker] : workers) {
        // Both the task and this worker must be completed. The time limit is inclusive: with since
        // at 10:00, a task closed at exactly 10:00 is kept and one closed at 09:59 is not.
        const auto task = tasks.find(worker.taskId);
        if (task == tasks.end() || task->second.stock != stock || task->second.account != account ||
            task->second.isActive || task->second.status != EngineTaskStatus::Completed ||
            !task->second.closedAt || *task->second.closedAt < since ||
            worker.status != EngineWorkerStatus::Completed)
            continue;
        StoredCompletedWorker row{task->second, worker, {}, {}};
        // Bet ids are collected over all executors of the worker, in order id. Orders that never
        // got one are left out.
        for (const auto& [orderId, order] : orders) {
            const auto executor = executors.find(order.executorId);
            if (executor != executors.end() && executor->second.workerId == workerId &&
                !order.betId.isEmpty())
                row.betIds.append(order.betId);
        }
        for (const auto& [otherId, other] : workers)
            if (other.taskId == worker.taskId && otherId != workerId)
                row.others.append(other.status);
        // A worker without a single bet id is not reported, even if it completed.
        if (!row.betIds.isEmpty())
            out.append(std::move(row));
    }
    co_return out;
}

QCoro::Task<QList<StoredExecutor>> MemoryEngineStore::loadExecutorsAsync(qint64 workerId,
                                                                         CancellationToken)
{
    // Both this and the order load return rows of every status; the caller has to sort out
    // finished ones.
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
