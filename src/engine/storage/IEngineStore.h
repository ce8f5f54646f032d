#pragma once

#include <exception>
#include <functional>

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "engine/storage/StoredRecords.h"

namespace vexlane {

/// Receives the failure of a store write that has no result to await. Called on the event
/// loop's thread, once, only when the write failed.
using StoreFailureHandler = std::function<void(std::exception_ptr)>;

/// What the engine keeps on disk, in rows. Everything is called on the event loop's thread.
///
/// Adds and loads are tasks that end on the event loop with the row id or the rows, or
/// with the storage failure. Saves and fills are writes queued in call order; their failure
/// reaches the handler given with them (the engine logs it). Books and actions are written
/// behind, in batches. The store never logs. Cancellation tokens are not observed: a
/// started write always completes.
class IEngineStore {
public:
    virtual ~IEngineStore();

    /// Inserts the market, or updates it by (stock, marketId) keeping its first liveAt,
    /// with all its runners, in one transaction. Gives the market's row id.
    virtual QCoro::Task<qint64> saveMarketAsync(StoredMarket market, CancellationToken cancel) = 0;

    /// Inserts the task; gives its new row id.
    virtual QCoro::Task<qint64> addTaskAsync(StoredTask task, CancellationToken cancel) = 0;
    /// Updates the task's mutable columns; nothing when `task.id` is 0 or less.
    virtual void saveTask(StoredTask task, StoreFailureHandler onFailure) = 0;

    /// Inserts the worker (marketRowId 0 as NULL); gives its new row id.
    virtual QCoro::Task<qint64> addWorkerAsync(StoredWorker worker, CancellationToken cancel) = 0;
    /// Updates the worker; nothing when `worker.id` is 0 or less.
    virtual void saveWorker(StoredWorker worker, StoreFailureHandler onFailure) = 0;

    /// Inserts the executor; gives its new row id.
    virtual QCoro::Task<qint64> addExecutorAsync(StoredExecutor executor,
                                                 CancellationToken cancel) = 0;
    /// Updates the executor; nothing when `executor.id` is 0 or less.
    virtual void saveExecutor(StoredExecutor executor, StoreFailureHandler onFailure) = 0;

    /// Inserts the order without its trades; gives its new row id.
    virtual QCoro::Task<qint64> addOrderAsync(StoredOrder order, CancellationToken cancel) = 0;
    /// Updates the order; nothing when `order.id` is 0 or less.
    virtual void saveOrder(StoredOrder order, StoreFailureHandler onFailure) = 0;
    /// Updates the order and waits until it is written; a failure is thrown.
    virtual QCoro::Task<void> saveOrderAsync(StoredOrder order, CancellationToken cancel) = 0;
    /// Inserts one fill; nothing when `trade.orderId` is 0 or less.
    virtual void addTrade(StoredTrade trade, StoreFailureHandler onFailure) = 0;

    /// Queues a book row for the writer; never fails, never waits.
    virtual void addBook(StoredBook book) = 0;
    /// Queues an action row when its workerId and stockMarketId are both positive, else
    /// drops it without a trace.
    virtual void addAction(StoredAction action) = 0;

    /// The account's active tasks, ascending id.
    virtual QCoro::Task<QList<StoredTask>> loadTasksAsync(StockType stock, QString account) = 0;
    /// The task's active workers, ascending id.
    virtual QCoro::Task<QList<StoredWorker>> loadWorkersAsync(qint64 taskId) = 0;
    /// The task's workers that are no longer active, ascending id.
    virtual QCoro::Task<QList<StoredWorker>> loadFinishedWorkersAsync(qint64 taskId) = 0;
    /// The account's workers that are no longer active, or whose task is not, and that own
    /// an order with a bet id whose stored status is a working one (Accepted,
    /// CancelRejected, Executable, Traded), or one sent without an answer (Pending, no bet
    /// id), each with its task; ascending worker id.
    virtual QCoro::Task<QList<StoredUnsettledWorker>> loadUnsettledWorkersAsync(StockType stock,
                                                                               QString account) = 0;
    /// The completed workers of the account's tasks that completed at or after `since`, each
    /// with its task and the bet ids of its orders (those that have one); ascending worker id.
    virtual QCoro::Task<QList<StoredCompletedWorker>>
    loadCompletedWorkersAsync(StockType stock, QString account, QDateTime since) = 0;
    /// Every executor of the worker, ascending id.
    virtual QCoro::Task<QList<StoredExecutor>> loadExecutorsAsync(qint64 workerId,
                                                                  CancellationToken cancel) = 0;
    /// Every order of the executor, ascending id, each with its trades in ascending id.
    virtual QCoro::Task<QList<StoredOrder>> loadOrdersAsync(qint64 executorId,
                                                            CancellationToken cancel) = 0;

protected:
    IEngineStore() = default;
    IEngineStore(const IEngineStore&) = default;
    IEngineStore& operator=(const IEngineStore&) = default;
};

} // namespace vexlane
