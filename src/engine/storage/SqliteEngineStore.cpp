/*
 * Runs storage calls as jobs on one thread of its own and brings their outcomes back to the event
 * loop. A call queues its work and a handler; runThread takes the jobs in order, runs them on the
 * backend and posts a delivery, in which deliverOutcomes finds the handlers by job id. Books and
 * actions are first collected in batches, which a timer, a drain, a close or a read of such rows
 * pushes into the same queue. That single queue keeps writes in call order and lets reads see
 * earlier writes. Closing queues a last job that ends the thread.
 */
#include "engine/storage/SqliteEngineStore.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>

#include <QMetaObject>
#include <QPointer>

#include "base/Error.h"
#include "engine/storage/EngineStoreBackend_p.h"

namespace vexlane {

namespace {

/// Rows per write-behind transaction.
constexpr size_t kBatchRows = 1000;
/// How long rows collect after the first one before they go to the store thread.
constexpr qint64 kWriteBehindMs = 1000;
/// Emptied batches kept for reuse.
constexpr size_t kSpareBatches = 3;
/// How long the destructor waits for the store thread.
constexpr auto kCloseWait = std::chrono::seconds(5);

// Made as a pointer and not thrown, because the handlers take one; call() rethrows it for a caller
// that awaits.
std::exception_ptr disposedError()
{
    return std::make_exception_ptr(ObjectDisposedException(
        QStringLiteral("Cannot access a disposed object. Object name: 'SqliteEngineStore'.")));
}

} // namespace

/// What a write-behind job gives back: what was lost, and its emptied batch.
struct WrittenBatch {
    WriteBehindLoss loss;
    // Empty but with its capacity kept, ready for collect() to fill again.
    std::vector<WriteBehindRow> spare;
};

/// What one job gave: its result or its failure.
struct EngineStoreOutcome {
    // The number the job was queued under, by which its handler is found in m_handlers.
    quint64 id = 0;
    // What the job's work returned; empty when `error` is set, and for jobs queued by write().
    std::any value;
    std::exception_ptr error;
};

/// The state the store and its thread share. The queues and `receiver` are guarded by
/// `mutex`; `backend` belongs to the thread alone.
struct EngineStoreShared {
    struct Job {
        quint64 id = 0;
        std::function<std::any(EngineStoreBackend&)> work;
        // Ends the thread once this job has run, so a job queued behind it would never be taken.
        bool last = false;
    };

    explicit EngineStoreShared(std::function<void(int)> beforeBatchCommit)
        : backend(std::move(beforeBatchCommit))
    {
    }

    // Held to move things in and out of the queues and flags, not while a job or a handler runs,
    // so a handler can submit new work without a deadlock.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Job> jobs;
    std::deque<EngineStoreOutcome> done;
    /// The store, while it can take outcomes; cleared by its destructor.
    SqliteEngineStore* receiver = nullptr;
    // True from the posting of a delivery until deliverOutcomes empties `done`. A burst costs one
    // event: 50 outcomes finished before the event loop gets there are delivered together.
    bool deliveryPosted = false;
    bool threadEnded = false;

    EngineStoreBackend backend;
};

// Waits for a job, runs it and hands over its outcome, until the last job is done. It owns a share
// of the state and reaches the store only through `receiver`, so it can go on after the store is
// gone.
void SqliteEngineStore::runThread(std::shared_ptr<EngineStoreShared> shared)
{
    EngineStoreShared& s = *shared;
    for (;;) {
        EngineStoreShared::Job job;
        {
            std::unique_lock lock(s.mutex);
            // The predicate covers spurious wakeups as well as a job that was queued before the
            // wait began.
            s.wake.wait(lock, [&s] { return !s.jobs.empty(); });
            job = std::move(s.jobs.front());
            s.jobs.pop_front();
        }
        EngineStoreOutcome outcome{job.id, {}, {}};
        try {
            // Runs without the mutex, so the event loop can queue more while SQLite is busy.
            // Whatever is thrown becomes this job's outcome and the thread goes on.
            outcome.value = job.work(s.backend);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        // The job's copies of row values die here, on this thread.
        job.work = nullptr;
        {
            const std::lock_guard lock(s.mutex);
            s.done.push_back(std::move(outcome));
            // Read under the mutex that the destructor takes to clear `receiver`, so nothing is
            // posted to a store past that point. A delivery posted earlier is dropped by Qt when
            // the store is destroyed.
            if (s.receiver && !s.deliveryPosted) {
                s.deliveryPosted = true;
                SqliteEngineStore* receiver = s.receiver;
                QMetaObject::invokeMethod(
                    receiver, [receiver] { receiver->deliverOutcomes(); }, Qt::QueuedConnection);
            }
        }
        if (job.last)
            break;
    }
    // Closed before threadEnded is set, so the destructor's wait covers the close as well.
    s.backend.close();
    const std::lock_guard lock(s.mutex);
    s.threadEnded = true;
    s.ended.notify_all();
}

SqliteEngineStore::SqliteEngineStore(Clock& clock, Options options)
    : m_clock(clock),
      m_shared(std::make_shared<EngineStoreShared>(std::move(options.beforeBatchCommit))),
      m_flushTimer(clock)
{
    // Set before the thread starts, so no lock is needed yet.
    m_shared->receiver = this;
    m_thread = std::thread(&SqliteEngineStore::runThread, m_shared);
}

SqliteEngineStore::~SqliteEngineStore()
{
    // After closeAsync() the close job is already queued, and the thread would never take a second
    // one.
    if (!m_closed) {
        m_closed = true;
        // Puts the rows still being collected ahead of the close job; they would be lost
        // otherwise.
        flushRows();
        submitClose([](EngineStoreOutcome&) {});
    }
    bool ended = false;
    {
        std::unique_lock lock(m_shared->mutex);
        // The jobs queued before the close job run first, so this blocks the caller until they are
        // done or kCloseWait has passed.
        ended =
            m_shared->ended.wait_for(lock, kCloseWait, [this] { return m_shared->threadEnded; });
        m_shared->receiver = nullptr;
    }
    // A thread still busy owns its share of the state and closes the connection itself.
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
    // Outcomes that arrived in time still reach their handlers with the real result. failPending
    // then answers the rest, so no caller is left waiting forever.
    deliverOutcomes();
    failPending();
}

// Queues a job and keeps the handler for its outcome. m_handlers needs no lock, since it is used
// on the event loop's thread alone. m_closed is not checked here; that is up to the callers.
void SqliteEngineStore::submit(Work work, Handler handler)
{
    const quint64 id = ++m_nextJob;
    m_handlers.insert(id, std::move(handler));
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back({id, std::move(work), false});
    }
    // Notified after the lock is released, so the thread does not wake only to wait for the mutex.
    m_shared->wake.notify_one();
}

// Queues the job that ends the thread. Callers set m_closed and flush the collected rows first, in
// that order.
void SqliteEngineStore::submitClose(Handler handler)
{
    const quint64 id = ++m_nextJob;
    m_handlers.insert(id, std::move(handler));
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back({id,
                                  [](EngineStoreBackend& b) -> std::any {
                                      b.close();
                                      return 0;
                                  },
                                  true});
    }
    m_shared->wake.notify_one();
}

// Turns one backend call into a task. QCoro starts a task's body at once, so the job is queued
// during the call and not when the result is awaited; calls made one after another keep their
// order. T must be a copyable value because it travels in a std::any, so work without a result
// returns an int.
template <typename T>
QCoro::Task<T> SqliteEngineStore::call(std::function<T(EngineStoreBackend&)> work)
{
    // Thrown inside the coroutine, so the caller meets it when awaiting the task and not at the
    // call.
    if (m_closed)
        std::rethrow_exception(disposedError());
    // Shared by this coroutine and the handler, so it lasts until both have let go of it.
    auto shot = std::make_shared<OneShot<T>>();
    submit([work = std::move(work)](EngineStoreBackend& b) -> std::any { return work(b); },
           [shot](EngineStoreOutcome& o) {
               if (o.error)
                   shot->trySetException(o.error);
               else
                   shot->trySetResult(std::any_cast<T>(std::move(o.value)));
           });
    // Nothing of the store is touched after the wait: it may be gone by then.
    QCoro::Task<T> result = shot->wait();
    T value = co_await std::move(result);
    co_return value;
}

QCoro::Task<std::unique_ptr<SqliteEngineStore>>
SqliteEngineStore::openAsync(QString path, Clock& clock, Options options)
{
    // Owned by this coroutine until it is returned: when the open fails, the exception destroys
    // the store here, and its destructor ends the thread.
    std::unique_ptr<SqliteEngineStore> store(new SqliteEngineStore(clock, std::move(options)));
    QCoro::Task<int> opened = store->call<int>([path](EngineStoreBackend& b) {
        b.open(path);
        return 0;
    });
    co_await std::move(opened);
    co_return store;
}

QCoro::Task<std::unique_ptr<SqliteEngineStore>> SqliteEngineStore::openAsync(QString path,
                                                                             Clock& clock)
{
    return openAsync(std::move(path), clock, Options{});
}

// Queues work whose success nobody waits for. An empty onFailure is allowed; the failure is then
// dropped.
void SqliteEngineStore::write(std::function<void(EngineStoreBackend&)> work,
                              StoreFailureHandler onFailure)
{
    if (m_closed) {
        // Posted and not called directly, so the handler runs from the event loop, as it does for
        // a failed write, and not inside the caller's own call.
        if (onFailure)
            QMetaObject::invokeMethod(
                this, [onFailure = std::move(onFailure)] { onFailure(disposedError()); },
                Qt::QueuedConnection);
        return;
    }
    submit(
        [work = std::move(work)](EngineStoreBackend& b) -> std::any {
            work(b);
            return {};
        },
        [onFailure = std::move(onFailure)](EngineStoreOutcome& o) {
            if (o.error && onFailure)
                onFailure(o.error);
        });
}

// Runs the handlers of finished jobs in the order the jobs were queued. It is called by the event
// the thread posts, and once more by the destructor.
void SqliteEngineStore::deliverOutcomes()
{
    std::deque<EngineStoreOutcome> ready;
    {
        const std::lock_guard lock(m_shared->mutex);
        // The outcomes are taken and the flag is cleared under one lock. An outcome pushed later
        // finds the flag false and posts a new delivery, so none is left lying.
        ready.swap(m_shared->done);
        m_shared->deliveryPosted = false;
    }
    // A handler can run code that destroys the store, after which no member may be touched.
    const QPointer<SqliteEngineStore> alive(this);
    for (EngineStoreOutcome& outcome : ready) {
        const auto it = m_handlers.find(outcome.id);
        if (it == m_handlers.end())
            continue;
        // Moved out and erased before it runs: the handler may submit jobs, which changes
        // m_handlers, or destroy the store, whose failPending must not answer it a second time.
        const Handler handler = std::move(it.value());
        m_handlers.erase(it);
        try {
            handler(outcome);
        } catch (...) {
            // A caller's failure handler that throws must not stop the other outcomes.
        }
        // The outcomes left in `ready` still had their handlers in m_handlers, so the destructor's
        // failPending has answered them already.
        if (!alive)
            return;
    }
}

void SqliteEngineStore::failPending()
{
    // Taken out first, so the loop walks a map that no handler can change. The order is that of
    // the hash, not that of the jobs.
    const QHash<quint64, Handler> pending = std::exchange(m_handlers, {});
    for (const Handler& handler : pending) {
        EngineStoreOutcome outcome{0, {}, disposedError()};
        try {
            handler(outcome);
        } catch (...) {
            // As in deliverOutcomes.
        }
    }
}

// Read when a call is made, on the event loop's thread, and sent along with the job, so time spent
// in the queue does not shift what is stored.
QString SqliteEngineStore::nowText() const
{
    return storedDateText(m_clock.utcNow());
}

// The current time as epoch milliseconds, the form handed to the backend for executors and orders;
// markets, tasks, workers and drafts get nowText().
qint64 SqliteEngineStore::nowMilliseconds() const
{
    return m_clock.utcNow().toMSecsSinceEpoch();
}

// ---- write-behind ----

void SqliteEngineStore::addBook(StoredBook book)
{
    // Once the store is closed the row is dropped silently, as there is no handler to tell.
    if (!m_closed)
        collect(std::move(book));
}

void SqliteEngineStore::addAction(StoredAction action)
{
    if (!m_closed && action.workerId > 0 && action.stockMarketId > 0)
        collect(std::move(action));
}

// Appends the row to the newest batch and sees that a flush is due. 2500 rows within one wait make
// batches of 1000, 1000 and 500, which the flush sends as three jobs; a full batch is not sent
// early.
void SqliteEngineStore::collect(WriteBehindRow row)
{
    // Batches are sized once, so rows are never moved again before they are written.
    if (m_batches.empty() || m_batches.back().size() == kBatchRows) {
        if (!m_spareBatches.empty()) {
            m_batches.push_back(std::move(m_spareBatches.back()));
            m_spareBatches.pop_back();
        } else {
            m_batches.emplace_back().reserve(kBatchRows);
        }
    }
    m_batches.back().push_back(std::move(row));
    // Later rows do not restart a running timer, so steady traffic cannot keep putting the flush
    // off.
    if (!m_flushTimer.isActive())
        m_flushTimer.start(kWriteBehindMs, [this] { flushRows(); });
}

// Turns the collected batches into jobs, oldest first. It does not look at m_closed, because both
// ways of closing call it after setting that flag.
void SqliteEngineStore::flushRows()
{
    // After an early flush the next row starts a full wait of its own.
    m_flushTimer.stop();
    for (std::vector<WriteBehindRow>& batch : m_batches) {
        submit(
            [batch = std::move(batch)](EngineStoreBackend& b) mutable -> std::any {
                WrittenBatch written{b.writeBatch(batch), {}};
                // The emptied batch comes back for reuse: its memory is already mapped.
                batch.clear();
                written.spare = std::move(batch);
                return written;
            },
            [this](EngineStoreOutcome& o) {
                // The pointer form gives null instead of throwing when there is no WrittenBatch,
                // as when failPending answers with an error.
                auto* written = std::any_cast<WrittenBatch>(&o.value);
                if (!written)
                    return;
                if (m_spareBatches.size() < kSpareBatches)
                    m_spareBatches.push_back(std::move(written->spare));
                // The signal comes last, since a connected slot may destroy the store; the spare
                // batch has been put away by then.
                if (written->loss.count > 0)
                    Q_EMIT writeFailed(written->loss.count, written->loss.firstError);
            });
    }
    m_batches.clear();
}

// Waits until everything queued so far has run. Failures of those earlier jobs go to their own
// handlers and are not thrown here.
QCoro::Task<void> SqliteEngineStore::drainAsync()
{
    if (m_closed)
        co_return;
    flushRows();
    // An empty job works as the barrier: the thread takes jobs in order, so its outcome comes
    // after those of all jobs before it.
    QCoro::Task<int> barrier = call<int>([](EngineStoreBackend&) { return 0; });
    co_await std::move(barrier);
}

QCoro::Task<void> SqliteEngineStore::closeAsync()
{
    // A second call returns at once, without waiting for a close that is still under way.
    if (m_closed)
        co_return;
    // Set before anything is queued, so no later call can put a job behind the last one.
    m_closed = true;
    flushRows();
    auto shot = std::make_shared<OneShot<void>>();
    submitClose([shot](EngineStoreOutcome& o) {
        if (o.error)
            shot->trySetException(o.error);
        else
            shot->trySetResult();
    });
    QCoro::Task<void> closed = shot->wait();
    co_await std::move(closed);
}

// ---- markets, tasks, workers, executors, orders ----

QCoro::Task<qint64> SqliteEngineStore::saveMarketAsync(StoredMarket market, CancellationToken)
{
    return call<qint64>([market = std::move(market), now = nowText()](EngineStoreBackend& b) {
        return b.saveMarket(market, now);
    });
}

QCoro::Task<qint64> SqliteEngineStore::addTaskAsync(StoredTask task, CancellationToken)
{
    return call<qint64>([task = std::move(task), now = nowText()](EngineStoreBackend& b) {
        return b.addTask(task, now);
    });
}

void SqliteEngineStore::saveTask(StoredTask task, StoreFailureHandler onFailure)
{
    // onFailure is not called either; saveWorker, saveExecutor and saveOrder treat an id of 0 or
    // less the same way.
    if (task.id <= 0)
        return;
    write(
        [task = std::move(task), now = nowText()](EngineStoreBackend& b) { b.saveTask(task, now); },
        std::move(onFailure));
}

QCoro::Task<qint64> SqliteEngineStore::addWorkerAsync(StoredWorker worker, CancellationToken)
{
    return call<qint64>([worker = std::move(worker), now = nowText()](EngineStoreBackend& b) {
        return b.addWorker(worker, now);
    });
}

void SqliteEngineStore::saveWorker(StoredWorker worker, StoreFailureHandler onFailure)
{
    if (worker.id <= 0)
        return;
    write([worker = std::move(worker),
           now = nowText()](EngineStoreBackend& b) { b.saveWorker(worker, now); },
          std::move(onFailure));
}

QCoro::Task<qint64> SqliteEngineStore::addExecutorAsync(StoredExecutor executor, CancellationToken)
{
    return call<qint64>([executor = std::move(executor), at = nowMilliseconds()](
                            EngineStoreBackend& b) { return b.addExecutor(executor, at); });
}

void SqliteEngineStore::saveExecutor(StoredExecutor executor, StoreFailureHandler onFailure)
{
    if (executor.id <= 0)
        return;
    write([executor = std::move(executor),
           at = nowMilliseconds()](EngineStoreBackend& b) { b.saveExecutor(executor, at); },
          std::move(onFailure));
}

QCoro::Task<qint64> SqliteEngineStore::addOrderAsync(StoredOrder order, CancellationToken)
{
    return call<qint64>([order = std::move(order), at = nowMilliseconds()](EngineStoreBackend& b) {
        return b.addOrder(order, at);
    });
}

void SqliteEngineStore::saveOrder(StoredOrder order, StoreFailureHandler onFailure)
{
    if (order.id <= 0)
        return;
    write([order = std::move(order),
           at = nowMilliseconds()](EngineStoreBackend& b) { b.saveOrder(order, at); },
          std::move(onFailure));
}

QCoro::Task<void> SqliteEngineStore::saveOrderAsync(StoredOrder order, CancellationToken)
{
    // Takes its place in the queue like saveOrder, so updates of one order are written in call
    // order; here the await throws the failure.
    QCoro::Task<int> saved =
        call<int>([order = std::move(order), at = nowMilliseconds()](EngineStoreBackend& b) {
            b.saveOrder(order, at);
            return 0;
        });
    co_await std::move(saved);
}

void SqliteEngineStore::addTrade(StoredTrade trade, StoreFailureHandler onFailure)
{
    if (trade.orderId <= 0)
        return;
    write([trade = std::move(trade)](EngineStoreBackend& b) { b.addTrade(trade); },
          std::move(onFailure));
}

QCoro::Task<QList<StoredTask>> SqliteEngineStore::loadTasksAsync(StockType stock, QString account)
{
    // The largest qint32, 2147483647, serves as no limit.
    return loadTasks(stock, std::move(account), true, std::numeric_limits<qint32>::max());
}

QCoro::Task<QList<StoredWorker>> SqliteEngineStore::loadWorkersAsync(qint64 taskId)
{
    return loadWorkers(taskId, true);
}

QCoro::Task<QList<StoredWorker>> SqliteEngineStore::loadFinishedWorkersAsync(qint64 taskId)
{
    // Loads workers in both states and drops the active ones afterwards: of ids 1 (active), 2
    // (done) and 3 (active), only 2 is left. Removing keeps the ascending order.
    QCoro::Task<QList<StoredWorker>> load = loadWorkers(taskId, false);
    QList<StoredWorker> workers = co_await std::move(load);
    workers.removeIf([](const StoredWorker& w) { return w.isActive; });
    co_return workers;
}

QCoro::Task<QList<StoredUnsettledWorker>>
SqliteEngineStore::loadUnsettledWorkersAsync(StockType stock, QString account)
{
    return call<QList<StoredUnsettledWorker>>(
        [stock, account = std::move(account)](EngineStoreBackend& b) {
            return b.loadUnsettledWorkers(stock, account);
        });
}

QCoro::Task<QList<StoredCompletedWorker>>
SqliteEngineStore::loadCompletedWorkersAsync(StockType stock, QString account, QDateTime since)
{
    return call<QList<StoredCompletedWorker>>(
        [stock, account = std::move(account), since = std::move(since)](EngineStoreBackend& b) {
            return b.loadCompletedWorkers(stock, account, since);
        });
}

QCoro::Task<QList<StoredExecutor>> SqliteEngineStore::loadExecutorsAsync(qint64 workerId,
                                                                         CancellationToken)
{
    return call<QList<StoredExecutor>>(
        [workerId](EngineStoreBackend& b) { return b.loadExecutors(workerId); });
}

QCoro::Task<QList<StoredOrder>> SqliteEngineStore::loadOrdersAsync(qint64 executorId,
                                                                   CancellationToken)
{
    return call<QList<StoredOrder>>(
        [executorId](EngineStoreBackend& b) { return b.loadOrders(executorId); });
}

QCoro::Task<QList<StoredTask>> SqliteEngineStore::loadTasks(StockType stock, QString account,
                                                            bool activeOnly, qint32 limit)
{
    return call<QList<StoredTask>>(
        [stock, account = std::move(account), activeOnly, limit](EngineStoreBackend& b) {
            return b.loadTasks(stock, account, activeOnly, limit);
        });
}

QCoro::Task<QList<StoredWorker>> SqliteEngineStore::loadWorkers(qint64 taskId, bool activeOnly)
{
    return call<QList<StoredWorker>>(
        [taskId, activeOnly](EngineStoreBackend& b) { return b.loadWorkers(taskId, activeOnly); });
}

// ---- drafts ----

QCoro::Task<qint64> SqliteEngineStore::addDraft(StoredDraft draft)
{
    return call<qint64>([draft = std::move(draft), now = nowText()](EngineStoreBackend& b) {
        return b.addDraft(draft, now);
    });
}

// Shares the queue with addDraft and deleteDraft, so changes to a draft are applied in the order
// they were made.
void SqliteEngineStore::saveDraft(qint64 id, QString setting, StoreFailureHandler onFailure)
{
    write([id, setting = std::move(setting),
           now = nowText()](EngineStoreBackend& b) { b.saveDraft(id, setting, now); },
          std::move(onFailure));
}

void SqliteEngineStore::deleteDraft(qint64 id, StoreFailureHandler onFailure)
{
    write([id](EngineStoreBackend& b) { b.deleteDraft(id); }, std::move(onFailure));
}

QCoro::Task<QList<StoredDraft>> SqliteEngineStore::loadDrafts(StockType stock, QString account)
{
    return call<QList<StoredDraft>>([stock, account = std::move(account)](EngineStoreBackend& b) {
        return b.loadDrafts(stock, account);
    });
}

// ---- books and actions ----

QCoro::Task<QList<StoredBook>> SqliteEngineStore::loadBooks(qint64 marketRowId, QString runnerId,
                                                            qint32 limit)
{
    // Queues the collected rows ahead of the read, so a book added just before this call is
    // written before the backend looks for it. The timer alone could leave it out for up to
    // kWriteBehindMs.
    flushRows();
    return call<QList<StoredBook>>(
        [marketRowId, runnerId = std::move(runnerId), limit](EngineStoreBackend& b) {
            return b.loadBooks(marketRowId, runnerId, limit);
        });
}

QCoro::Task<QList<StoredAction>> SqliteEngineStore::loadActionsAsync(StockType stock,
                                                                     QString account, qint32 limit,
                                                                     CancellationToken)
{
    // Flushed first for the same reason as in loadBooks; actions and books share the batches, so
    // both kinds are sent.
    flushRows();
    return call<QList<StoredAction>>(
        [stock, account = std::move(account), limit](EngineStoreBackend& b) {
            return b.loadActions(stock, account, limit);
        });
}

} // namespace vexlane
