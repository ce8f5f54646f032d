#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>

#include "base/async/OneShot.h"

#include "engine/storage/IEngineStore.h"

namespace vexlane::test {

/// An in-memory engine store for the engine's tests. Rows live in ordered maps by id, ids
/// count from 1 per table, every call completes at once unless held. A failure set for an
/// operation makes every later call of it fail with IOException "<operation> failed" until
/// cleared: adds and loads throw, saves report to their handler.
class MemoryEngineStore final : public IEngineStore {
public:
    enum class Op {
        SaveMarket,
        AddTask,
        SaveTask,
        AddWorker,
        SaveWorker,
        AddExecutor,
        SaveExecutor,
        AddOrder,
        SaveOrder,
        AddTrade,
        LoadTasks,
        LoadWorkers,
        LoadExecutors,
        LoadOrders,
    };

    std::map<qint64, StoredMarket> markets;
    std::map<qint64, StoredTask> tasks;
    std::map<qint64, StoredWorker> workers;
    std::map<qint64, StoredExecutor> executors;
    std::map<qint64, StoredOrder> orders;
    std::vector<StoredBook> books;
    std::vector<StoredAction> actions;

    /// Calls of each market, task, worker, executor and order save, in order.
    std::vector<StoredMarket> marketSaves;
    std::vector<StoredTask> taskSaves;
    std::vector<StoredWorker> workerSaves;
    std::vector<StoredExecutor> executorSaves;
    std::vector<StoredOrder> orderSaves;

    /// The rows of `other` and where its ids go on: what a process that stopped at this
    /// moment would find in its file at the next start. Failures and holds are not copied.
    void copyRowsFrom(const MemoryEngineStore& other)
    {
        markets = other.markets;
        tasks = other.tasks;
        workers = other.workers;
        executors = other.executors;
        orders = other.orders;
        m_nextMarket = other.m_nextMarket;
        m_nextTask = other.m_nextTask;
        m_nextWorker = other.m_nextWorker;
        m_nextExecutor = other.m_nextExecutor;
        m_nextOrder = other.m_nextOrder;
        m_nextTrade = other.m_nextTrade;
    }

    void fail(Op op) { m_failing.insert(int(op)); }
    void heal(Op op) { m_failing.remove(int(op)); }
    /// Later calls of a market save or a worker add wait until release(op); the row is
    /// written after the release. Release every hold before the store goes.
    void hold(Op op);
    /// Lets every waiting call of `op` go on and stops holding it.
    void release(Op op);
    /// How many calls of `op` wait for a release.
    int heldCount(Op op) const { return m_waiting.value(int(op)); }

    QCoro::Task<qint64> saveMarketAsync(StoredMarket market, CancellationToken cancel) override;
    QCoro::Task<qint64> addTaskAsync(StoredTask task, CancellationToken cancel) override;
    void saveTask(StoredTask task, StoreFailureHandler onFailure) override;
    QCoro::Task<qint64> addWorkerAsync(StoredWorker worker, CancellationToken cancel) override;
    void saveWorker(StoredWorker worker, StoreFailureHandler onFailure) override;
    QCoro::Task<qint64> addExecutorAsync(StoredExecutor executor,
                                         CancellationToken cancel) override;
    void saveExecutor(StoredExecutor executor, StoreFailureHandler onFailure) override;
    QCoro::Task<qint64> addOrderAsync(StoredOrder order, CancellationToken cancel) override;
    void saveOrder(StoredOrder order, StoreFailureHandler onFailure) override;
    QCoro::Task<void> saveOrderAsync(StoredOrder order, CancellationToken cancel) override;
    void addTrade(StoredTrade trade, StoreFailureHandler onFailure) override;
    void addBook(StoredBook book) override { books.push_back(std::move(book)); }
    void addAction(StoredAction action) override;
    QCoro::Task<QList<StoredTask>> loadTasksAsync(StockType stock, QString account) override;
    QCoro::Task<QList<StoredWorker>> loadWorkersAsync(qint64 taskId) override;
    /// Fails with LoadWorkers.
    QCoro::Task<QList<StoredWorker>> loadFinishedWorkersAsync(qint64 taskId) override;
    QCoro::Task<QList<StoredUnsettledWorker>> loadUnsettledWorkersAsync(StockType stock,
                                                                       QString account) override;
    /// Fails with LoadWorkers.
    QCoro::Task<QList<StoredCompletedWorker>>
    loadCompletedWorkersAsync(StockType stock, QString account, QDateTime since) override;
    QCoro::Task<QList<StoredExecutor>> loadExecutorsAsync(qint64 workerId,
                                                          CancellationToken cancel) override;
    QCoro::Task<QList<StoredOrder>> loadOrdersAsync(qint64 executorId,
                                                    CancellationToken cancel) override;

private:
    bool failing(Op op) const { return m_failing.contains(int(op)); }
    /// Throws the operation's failure when it is set.
    void check(Op op) const;
    /// The failure as an exception pointer, or null.
    std::exception_ptr failure(Op op) const;
    /// Adds `row` under the next id of its table; throws the operation's failure.
    template <typename Row>
    qint64 insert(Op op, std::map<qint64, Row>& rows, qint64& next, Row row);
    /// Replaces the row with `row`'s id, if there is one; false when the failure was reported.
    template <typename Row>
    bool update(Op op, std::map<qint64, Row>& rows, Row row, const StoreFailureHandler& onFailure);

    /// Waits while `op` is held.
    QCoro::Task<void> gate(Op op);

    QSet<int> m_failing;
    QHash<int, std::shared_ptr<OneShot<void>>> m_holds;
    QHash<int, int> m_waiting;
    qint64 m_nextMarket = 1;
    qint64 m_nextTask = 1;
    qint64 m_nextWorker = 1;
    qint64 m_nextExecutor = 1;
    qint64 m_nextOrder = 1;
    qint64 m_nextTrade = 1;
};

} // namespace vexlane::test
