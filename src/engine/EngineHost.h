#pragma once

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "engine/Currency.h"
#include "engine/EngineSnapshot.h"
#include "engine/catalog/EngineCatalog.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/storage/StoredRecords.h"
#include "engine/tasks/EngineTaskContext.h"
#include "engine/workers/EngineRunnerScope.h"
#include "engine/workers/EngineWorkerContext.h"
#include "stock/IStock.h"

namespace vexlane {

class EngineActionRecorder;
class EngineActivity;
class EngineTask;
class EngineTaskFactory;
class EngineTaskSetting;
class EngineWorker;
class EngineWorkerFactory;
class IEngineJournal;
class IEngineNotifier;
class IEngineStore;
class InstrumentManager;
class MarketFeed;

/// The engine of one logged-in exchange account: it starts tasks from settings, restores
/// the account's unfinished tasks, opens and resumes their workers, and shuts it all down.
/// It reaches the exchange only through the adapter. Not reused after disposal.
class EngineHost : public QObject {
    Q_OBJECT

public:
    /// Builds the engine for the adapter's logged-in account and subscribes to its price
    /// and order events. Throws InvalidOperationException "The engine needs a logged-in
    /// account" (before anything is subscribed) when the adapter has no account or the
    /// account no identifier. Without a runtime, the system clock and a new activity are
    /// used; without a catalogue, EngineCatalog::createDefault(). `store`, `journal`,
    /// `notifier` and a given runtime outlive the host and every task it made.
    EngineHost(std::shared_ptr<IStock> stock, StockType stockType, IEngineStore& store,
               IEngineJournal& journal, IEngineNotifier& notifier, Currency currency, Logger logger,
               std::optional<EngineRuntime> runtime = std::nullopt,
               std::optional<EngineCatalog> catalog = std::nullopt);
    ~EngineHost() override;

    const QString& account() const { return m_account; }
    StockType stockType() const { return m_stockType; }
    const EngineRuntime& runtime() const { return m_runtime; }
    const EngineTaskContext& taskContext() const { return m_taskContext; }
    const EngineWorkerContext& workerContext() const { return m_workerContext; }
    InstrumentManager& instruments() { return *m_instruments; }
    MarketFeed& feed() { return *m_feed; }

    /// The live tasks, a snapshot in the order they were tracked.
    QList<std::shared_ptr<EngineTask>> tasks() const;
    /// Differs for every host of this process; never 0.
    quint64 generation() const { return m_generation; }
    /// The tracked tasks with their workers and orders as values, in tracking order, and
    /// this host's generation. Nothing in it changes when the engine goes on.
    EngineSnapshot snapshot() const;

    /// Creates a task from `setting`, stores it, tracks it and launches it; gives the task
    /// whatever its status then. An unknown setting kind or an unsupported side throws
    /// before anything is stored. A launch that throws fails the task (Failed, Error) and
    /// fails any worker it opened before the error is rethrown.
    QCoro::Task<std::shared_ptr<EngineTask>>
    startAsync(std::shared_ptr<const EngineTaskSetting> setting, CancellationToken cancel);
    /// Restores the account's active tasks with their active workers, once, after
    /// construction, then cancels what finished workers left working at the exchange
    /// (waiting for those cancels and their retries). A task or worker that cannot be
    /// restored is logged and skipped. Tasks completed in the last kFollowCompletedDays are
    /// followed as those the host saw complete: one of their orders that the exchange rests
    /// again (now, or whenever an update says so) reopens its task.
    /// How long a completed task's orders are followed after it completed, across restarts:
    /// the exchange may still take back a match it made (a trade that fails to settle).
    static constexpr qint64 kFollowCompletedDays = 7;
    QCoro::Task<void> restoreAsync(CancellationToken cancel);
    /// Opens a worker of `task` on `market`'s runner in `scope`; none when the market cannot
    /// be set up. Failures reach the caller.
    QCoro::Task<std::shared_ptr<EngineWorker>> openWorkerAsync(EngineTask& task,
                                                               StockMarketPtr market,
                                                               EngineRunnerScope scope,
                                                               CancellationToken cancel);
    /// Brings a restored worker back to work; a gone or closed market fails it
    /// (MarketClosed).
    QCoro::Task<void> resumeAsync(std::shared_ptr<EngineWorker> worker, CancellationToken cancel);
    /// Shuts every worker down and halts every task without changing what is stored, then
    /// detaches from the adapter. Every step is tried; the first failure is rethrown at the
    /// end.
    QCoro::Task<void> disposeAsync();

private:
    /// A completed worker as it was when its task ended (seen by this host, or loaded from
    /// the store at its start), with the statuses of the task's other workers: the venue may
    /// still take back a fill of one of its orders (a trade that fails to settle), and the
    /// worker then works again.
    struct Completed {
        StoredTask task;
        StoredWorker worker;
        QList<EngineWorkerStatus> others;
        /// What its executors had matched when they completed, by executor id, where this
        /// host saw it (a restart knows it from the executors' rows).
        QHash<qint64, Decimal> matchedAtCompletion;
        /// Set once a reopen of it began.
        bool reopening = false;
        /// The withdrawals heard before the reopened worker is tracked, in order.
        QList<StockOrderUpdate> withdrawals;
    };

    void track(const std::shared_ptr<EngineTask>& task);
    void release(EngineWorker& worker);
    void forget(EngineTask& task);
    /// Whether the worker of row `workerId` is one of the host's and still closes its orders.
    bool follows(qint64 workerId) const;
    /// A worker whose task stopped before the worker ran (a reopen or a restore that could
    /// not read the exchange yet) is stopped too: its close cancels what its orders left at
    /// the exchange, and its task is kept until that close ends. Nothing once the engine
    /// stops, whose next start takes the worker up.
    void closeStopped(const std::shared_ptr<EngineWorker>& worker);
    /// Whether a worker of `task` other than `except` still closes its orders.
    static bool closing(const EngineTask& task, const EngineWorker* except);
    /// Registers the worker with its market, starts it, watches the market and wakes it.
    QCoro::Task<void> runWorkerAsync(std::shared_ptr<EngineWorker> worker,
                                     std::shared_ptr<class EngineMarket> market,
                                     CancellationToken cancel);
    /// After a restored worker's orders were aligned: a gone or closed market fails it,
    /// else it is set up and run.
    QCoro::Task<void> runRestoredAsync(std::shared_ptr<EngineWorker> worker, StockMarketPtr market,
                                       CancellationToken cancel);
    /// Aligns a restored worker's orders with the exchange; false, logged, when the exchange
    /// could not be read (a cancellation is thrown). The host may be gone when it returns.
    QCoro::Task<bool> alignAsync(std::shared_ptr<EngineWorker> worker, CancellationToken cancel);
    /// Journals the reopen of each of the worker's executors that works again after the
    /// exchange took a match back, where that is not journalled yet (a stop ended its
    /// reopen before: the figure it completed with is stored with it).
    static void journalReopened(const EngineWorker& worker);
    /// Aligns a restored worker's orders again after a wait (growing from 1 s to 30 s)
    /// until the exchange can be read, then runs it; ends when the worker's task stops.
    QCoro::Task<void> retryResumeAsync(std::shared_ptr<EngineWorker> worker, StockMarketPtr market);
    /// Cancels, at the exchange, what finished workers (or workers of finished tasks) may
    /// have left working, each worker restored only for that; a failure is logged. The
    /// orders of tasks completed at or after `since` are left to followCompletedAsync.
    QCoro::Task<void> settleFinishedAsync(QDateTime since, CancellationToken cancel);
    /// Files the orders of `task`'s completed executors under their bet ids, once the task
    /// has completed; a worker one of whose fills was taken back meanwhile is reopened.
    void rememberCompleted(const EngineTask& task);
    /// A withdrawal of a fill of a completed worker's order reopens the worker; one that
    /// reaches a completed executor whose task has not ended yet waits for that end; one of
    /// a worker that does not listen yet (reopened or restored) is posted to its executor, or
    /// to every executor of such workers of its market while their orders are not rebuilt.
    void onWithdrawn(const StockOrderUpdate& update);
    /// An update that shows an order of a completed worker working again (the exchange took
    /// a match back without naming the fill) reopens the worker as a withdrawal does.
    void onWorking(const StockOrderUpdate& update);
    /// Files the completed workers of the tasks completed at or after `since` (now less
    /// kFollowCompletedDays) under their orders' bet ids, then reopens those whose order the
    /// exchange rests again (a read of the open orders; one that fails is asked again after a
    /// wait by retryFollowAsync, and their updates still reopen them meanwhile).
    QCoro::Task<void> followCompletedAsync(QDateTime since, CancellationToken cancel);
    /// Reads the open orders and reopens each followed completed worker whose order works at
    /// the exchange; false, logged with `nextWaitMs`, when they could not be read (a
    /// cancellation is thrown). The host may be gone when it returns.
    QCoro::Task<bool> reopenRestingAsync(CancellationToken cancel, qint64 nextWaitMs);
    /// Reads the open orders again after a wait (growing from 1 s to 30 s) until the exchange
    /// answers, every one of `following` was reopened meanwhile, or the engine stops.
    QCoro::Task<void> retryFollowAsync(std::vector<std::shared_ptr<Completed>> following);
    /// Whether the stored `worker` of `task` is one whose orders are followed once its task
    /// ended: both completed, the worker because its entry matched in full (not because its
    /// market closed, whose close cancels what it left).
    static bool followed(const StoredTask& task, const StoredWorker& worker);
    /// Whether a task that closed at `closedAt` closed at or after `since` (the start of the
    /// window of kFollowCompletedDays), as the store's load of the completed workers asks.
    static bool closedSince(const std::optional<QDateTime>& closedAt, const QDateTime& since);
    /// Starts the reopen of `completed` once, without waiting for it.
    void reopen(const std::shared_ptr<Completed>& completed);
    /// Brings a completed worker, and its task, back to work after the exchange took a fill
    /// of it back: rows active again, the executors Active, the withdrawals applied after
    /// the orders were aligned with the exchange, as after a restart. A failure is logged.
    QCoro::Task<void> reopenAsync(std::shared_ptr<Completed> completed);
    /// A launch threw: fails the task's open workers, waits for their finishing work, then
    /// fails the task.
    QCoro::Task<void> failLaunchAsync(std::shared_ptr<EngineTask> task, QString error);

    std::shared_ptr<IStock> m_stock;
    quint64 m_generation;
    quint64 m_finishedTasks = 0;
    StockType m_stockType;
    QString m_account;
    IEngineStore& m_store;
    Logger m_logger;
    std::shared_ptr<EngineActivity> m_ownedActivity;
    EngineRuntime m_runtime;
    EngineCatalog m_catalog;
    std::shared_ptr<InstrumentManager> m_instruments;
    std::unique_ptr<MarketFeed> m_feed;
    /// Writes each event of the engine as an Actions row, then passes it to the journal given.
    std::unique_ptr<EngineActionRecorder> m_recorder;
    EngineWorkerContext m_workerContext;
    EngineTaskContext m_taskContext;
    std::unique_ptr<EngineWorkerFactory> m_workerFactory;
    std::unique_ptr<EngineTaskFactory> m_taskFactory;
    OrderedMap<qint64, std::shared_ptr<EngineTask>> m_tasks;
    /// Workers whose market is watched and who listen to it, until released.
    std::unordered_set<const EngineWorker*> m_running;
    /// Tasks ended while a worker of theirs still closes its orders (a cancel retried): kept,
    /// with their workers released as they finish, until the last close ends or the engine
    /// stops, whose stop ends those closes too.
    std::vector<std::shared_ptr<EngineTask>> m_closing;
    /// The completed workers followed, by the bet ids of their orders: those of the tasks
    /// this host saw complete, and those of the tasks completed lately (followCompletedAsync).
    QHash<QString, std::shared_ptr<Completed>> m_completed;
    /// Withdrawals of fills of completed executors whose task had not ended yet, by bet id.
    QHash<QString, QList<StockOrderUpdate>> m_lateWithdrawals;
    /// Set once disposeAsync began: nothing is reopened after it.
    bool m_disposed = false;
    /// Cancelled when the engine stops (disposeAsync, or the host's end): ends the waits of
    /// the retries that belong to no task.
    CancellationSource m_stopping;
    /// Gone with the host: work it left running checks it before touching the host.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace vexlane
