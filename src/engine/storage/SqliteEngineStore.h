#pragma once

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Clock.h"
#include "base/async/OneShot.h"
#include "engine/storage/IEngineStore.h"

namespace vexlane {

class EngineStoreBackend;
struct EngineStoreShared;
struct EngineStoreOutcome;

/// The engine store on engine.db (SQLite, WAL). One store thread owns the connection and
/// runs every statement in the order the calls reach it; it touches nothing but the
/// connection and the row values copied into each job. Everything else, results included,
/// happens on the event loop's thread that opened the store.
///
/// Books and actions are written behind: they collect on the event loop's side and go to
/// the store thread 1 s (of the given clock) after the first row, in transactions of at
/// most 1000 rows. A batch the database refuses is rolled back and written again row by
/// row; only the rows refused then are dropped, and reported once by writeFailed().
/// Loads of books and actions, drainAsync() and closeAsync() hand collected rows over
/// first, so they see every row added before them.
class SqliteEngineStore final : public QObject, public IEngineStore {
    Q_OBJECT

public:
    struct Options {
        /// Runs on the store thread inside each write-behind transaction, after its rows
        /// are written and before the commit, with the number of rows (for tests).
        std::function<void(int rows)> beforeBatchCommit;
    };

    /// Opens (or creates) the database at `path`, creating its folder when missing, sets
    /// WAL, synchronous NORMAL and foreign keys, and brings the schema to version 3
    /// (EngineSchema::apply). Any failure is thrown here and no store exists. `clock`
    /// times the write-behind and stamps "DateUpdated"/"UpdatedAt"; it must outlive the
    /// store.
    static QCoro::Task<std::unique_ptr<SqliteEngineStore>> openAsync(QString path, Clock& clock,
                                                                     Options options);
    static QCoro::Task<std::unique_ptr<SqliteEngineStore>> openAsync(QString path, Clock& clock);

    /// Hands collected rows over, then waits at most 5 s for the store thread to write them
    /// and close the connection; a thread still busy after that finishes on its own.
    /// Tasks still waiting end with ObjectDisposedException.
    ~SqliteEngineStore() override;

    // IEngineStore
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
    void addBook(StoredBook book) override;
    void addAction(StoredAction action) override;
    QCoro::Task<QList<StoredTask>> loadTasksAsync(StockType stock, QString account) override;
    QCoro::Task<QList<StoredWorker>> loadWorkersAsync(qint64 taskId) override;
    QCoro::Task<QList<StoredWorker>> loadFinishedWorkersAsync(qint64 taskId) override;
    QCoro::Task<QList<StoredUnsettledWorker>> loadUnsettledWorkersAsync(StockType stock,
                                                                       QString account) override;
    QCoro::Task<QList<StoredCompletedWorker>>
    loadCompletedWorkersAsync(StockType stock, QString account, QDateTime since) override;
    QCoro::Task<QList<StoredExecutor>> loadExecutorsAsync(qint64 workerId,
                                                          CancellationToken cancel) override;
    QCoro::Task<QList<StoredOrder>> loadOrdersAsync(qint64 executorId,
                                                    CancellationToken cancel) override;

    /// The account's newest `limit` tasks (only active ones when `activeOnly`), oldest
    /// first.
    QCoro::Task<QList<StoredTask>> loadTasks(StockType stock, QString account, bool activeOnly,
                                             qint32 limit);
    /// The task's workers (only active ones when `activeOnly`), ascending id.
    QCoro::Task<QList<StoredWorker>> loadWorkers(qint64 taskId, bool activeOnly);

    /// Inserts a draft; gives its new row id.
    QCoro::Task<qint64> addDraft(StoredDraft draft);
    /// Replaces a draft's setting; an unknown id changes nothing.
    void saveDraft(qint64 id, QString setting, StoreFailureHandler onFailure);
    /// Deletes a draft; an unknown id changes nothing.
    void deleteDraft(qint64 id, StoreFailureHandler onFailure);
    /// The account's drafts, ascending id.
    QCoro::Task<QList<StoredDraft>> loadDrafts(StockType stock, QString account);

    /// The newest `limit` book rows of one outcome of a market row, in ascending publish
    /// time; rows added before the call are included.
    QCoro::Task<QList<StoredBook>> loadBooks(qint64 marketRowId, QString runnerId, qint32 limit);
    /// The newest `limit` actions of the account's tasks, oldest first, each with its task
    /// id from its worker row; rows added before the call are included. The position
    /// members stay absent.
    QCoro::Task<QList<StoredAction>> loadActionsAsync(StockType stock, QString account,
                                                      qint32 limit, CancellationToken cancel);

    /// Ends when every book and action row added before the call is written (or reported
    /// by writeFailed).
    QCoro::Task<void> drainAsync();
    /// Writes what is still collected, closes the connection and ends the store thread.
    /// From then on rows are dropped, loads and adds fail and saves report
    /// ObjectDisposedException. A second call returns at once.
    QCoro::Task<void> closeAsync();

    bool isClosed() const noexcept { return m_closed; }

Q_SIGNALS:
    /// `count` book or action rows of one batch were refused by the database and dropped;
    /// `firstError` is the text of the first refusal.
    void writeFailed(int count, QString firstError);

private:
    using Handler = std::function<void(EngineStoreOutcome&)>;
    using Work = std::function<std::any(EngineStoreBackend&)>;

    SqliteEngineStore(Clock& clock, Options options);
    /// The store thread: runs the queued jobs in order until the closing one.
    static void runThread(std::shared_ptr<EngineStoreShared> shared);

    /// Queues `work` for the store thread; `handler` gets its outcome on this thread.
    void submit(Work work, Handler handler);
    /// Runs `work` on the store thread and gives its result.
    template <typename T> QCoro::Task<T> call(std::function<T(EngineStoreBackend&)> work);
    /// Queues a write whose only outcome of interest is its failure.
    void write(std::function<void(EngineStoreBackend&)> work, StoreFailureHandler onFailure);
    /// Collects one book or action row; the first starts the write-behind second.
    void collect(std::variant<StoredBook, StoredAction> row);
    /// Sends the collected book and action rows to the store thread in batches.
    void flushRows();
    /// Takes the outcomes the store thread has finished and hands them to their handlers.
    void deliverOutcomes();
    void failPending();
    /// Queues the job that closes the connection and ends the store thread.
    void submitClose(Handler handler);
    QString nowText() const;
    qint64 nowMilliseconds() const;

    Clock& m_clock;
    std::shared_ptr<EngineStoreShared> m_shared;
    std::thread m_thread;
    ClockTimer m_flushTimer;
    /// Collected rows, already cut into the batches they will be written in.
    std::vector<std::vector<std::variant<StoredBook, StoredAction>>> m_batches;
    /// Emptied batches back from the store thread, reused so that their memory is.
    std::vector<std::vector<std::variant<StoredBook, StoredAction>>> m_spareBatches;
    QHash<quint64, Handler> m_handlers;
    quint64 m_nextJob = 0;
    bool m_closed = false;
};

} // namespace vexlane
