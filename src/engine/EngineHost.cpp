#include "engine/EngineHost.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "base/Error.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/executors/EngineExecutorFactory.h"
#include "engine/journal/EngineActionRecorder.h"
#include "engine/markets/EngineMarket.h"
#include "engine/markets/InstrumentManager.h"
#include "engine/markets/MarketFeed.h"
#include "engine/markets/MarketStatePoller.h"
#include "engine/orders/EngineOrder.h"
#include "engine/orders/EngineOrderStatusExtensions.h"
#include "engine/runtime/EngineActivity.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"
#include "engine/tasks/EngineTask.h"
#include "engine/tasks/EngineTaskFactory.h"
#include "engine/workers/EngineWorker.h"
#include "engine/workers/EngineWorkerFactory.h"

namespace vexlane {

namespace {

/// The first and the longest wait before a restored worker's orders are aligned again
/// after a failed read of the exchange.
constexpr qint64 kFirstReconcileRetryMs = 1'000;
constexpr qint64 kLongestReconcileRetryMs = 30'000;

} // namespace

namespace {

QString accountOf(const IStock& stock)
{
    const std::optional<StockAccount> account = stock.account();
    if (!account || account->id.isEmpty())
        throw InvalidOperationException(QStringLiteral("The engine needs a logged-in account"));
    return account->id;
}

EngineRuntime runtimeOf(const std::optional<EngineRuntime>& given,
                        std::shared_ptr<EngineActivity>& owned)
{
    if (given)
        return *given;
    owned = std::make_shared<EngineActivity>();
    return EngineRuntime(Clock::system(), *owned);
}

quint64 nextGeneration()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

EngineHost::EngineHost(std::shared_ptr<IStock> stock, StockType stockType, IEngineStore& store,
                       IEngineJournal& journal, IEngineNotifier& notifier, Currency currency,
                       Logger logger, std::optional<EngineRuntime> runtime,
                       std::optional<EngineCatalog> catalog)
    : m_stock(std::move(stock)), m_generation(nextGeneration()), m_stockType(stockType),
      m_account(accountOf(*m_stock)), m_store(store), m_logger(std::move(logger)),
      m_runtime(runtimeOf(runtime, m_ownedActivity)),
      m_catalog(catalog ? std::move(*catalog) : EngineCatalog::createDefault()),
      m_instruments(std::make_shared<InstrumentManager>(store, stockType, m_runtime, m_logger,
                                                        m_ownedActivity)),
      m_feed(std::make_unique<MarketFeed>(m_stock, m_instruments, m_runtime, m_logger,
                                          m_ownedActivity)),
      m_recorder(std::make_unique<EngineActionRecorder>(store, journal, m_runtime, m_logger)),
      m_workerContext{&store,
                      m_recorder.get(),
                      &notifier,
                      std::make_shared<EngineExecutorFactory>(store),
                      std::move(currency),
                      m_logger,
                      m_runtime,
                      m_ownedActivity,
                      std::make_shared<EngineOrderClaims>()},
      m_taskContext{m_stock, stockType, m_account, &store, m_logger, m_runtime, m_ownedActivity},
      m_workerFactory(std::make_unique<EngineWorkerFactory>(m_workerContext, m_catalog)),
      m_taskFactory(std::make_unique<EngineTaskFactory>(m_taskContext, m_catalog))
{
    connect(m_feed.get(), &MarketFeed::withdrawn, this,
            [this](const StockOrderUpdate& update) { onWithdrawn(update); });
    connect(m_feed.get(), &MarketFeed::working, this,
            [this](const StockOrderUpdate& update) { onWorking(update); });
}

EngineHost::~EngineHost()
{
    // Ends the waits of the retries left running; they find the host gone.
    m_stopping.cancel();
    for (const auto& [id, task] : m_tasks)
        disconnect(task.get(), nullptr, this, nullptr);
    for (const std::shared_ptr<EngineTask>& task : m_closing)
        disconnect(task.get(), nullptr, this, nullptr);
}

EngineSnapshot EngineHost::snapshot() const
{
    EngineSnapshot s;
    s.generation = m_generation;
    s.finishedTasks = m_finishedTasks;
    s.tasks.reserve(m_tasks.size());
    for (const auto& [id, task] : m_tasks)
        s.tasks.push_back(TaskSnapshot::of(*task));
    return s;
}

QList<std::shared_ptr<EngineTask>> EngineHost::tasks() const
{
    QList<std::shared_ptr<EngineTask>> list;
    list.reserve(m_tasks.size());
    for (const auto& [id, task] : m_tasks)
        list.append(task);
    return list;
}

QCoro::Task<std::shared_ptr<EngineTask>>
EngineHost::startAsync(std::shared_ptr<const EngineTaskSetting> setting, CancellationToken cancel)
{
    std::shared_ptr<EngineTask> task = m_taskFactory->create(*setting);
    QCoro::Task<qint64> add = m_store.addTaskAsync(StorageMapping::toStored(*task), cancel);
    task->id = co_await std::move(add);
    track(task);
    QString failure;
    std::exception_ptr error;
    try {
        QCoro::Task<void> launch = task->launchAsync(*this, cancel);
        co_await std::move(launch);
    } catch (const std::exception& e) {
        error = std::current_exception();
        failure = exceptionMessage(e);
    }
    if (error) {
        // A start reported as failed must never trade later: its workers end now and the
        // task is stored inactive, so no restore brings it back.
        QCoro::Task<void> fail = failLaunchAsync(task, failure);
        co_await std::move(fail);
        std::rethrow_exception(error);
    }
    co_return task;
}

QCoro::Task<void> EngineHost::failLaunchAsync(std::shared_ptr<EngineTask> task, QString error)
{
    std::vector<std::shared_ptr<EngineWorker>> workers;
    for (const auto& [marketId, worker] : task->workers())
        workers.push_back(worker);
    for (const std::shared_ptr<EngineWorker>& worker : workers) {
        worker->setStatus(EngineWorkerStatus::Failed, EngineWorkerReason::Exception,
                          worker->tag(u"StartAsync"), error);
        if (!worker->isFinishing()) {
            // Never stored (no id yet) or halted: nothing finishes it, so stop it here.
            release(*worker);
            worker->dispose();
            continue;
        }
        QCoro::Task<void> finished = worker->finishTask();
        co_await std::move(finished);
    }
    task->setStatus(EngineTaskStatus::Failed, EngineTaskStopReason::Error);
}

QCoro::Task<void> EngineHost::restoreAsync(CancellationToken cancel)
{
    QCoro::Task<QList<StoredTask>> load = m_store.loadTasksAsync(m_stockType, m_account);
    const QList<StoredTask> rows = co_await std::move(load);
    for (const StoredTask& row : rows) {
        try {
            const std::shared_ptr<EngineTask> task = m_taskFactory->restore(row);
            track(task);
            QCoro::Task<QList<StoredWorker>> loadWorkers = m_store.loadWorkersAsync(task->id);
            const QList<StoredWorker> workerRows = co_await std::move(loadWorkers);
            for (const StoredWorker& workerRow : workerRows) {
                try {
                    QCoro::Task<std::shared_ptr<EngineWorker>> restore =
                        m_workerFactory->restoreAsync(workerRow, task, cancel);
                    const std::shared_ptr<EngineWorker> worker = co_await std::move(restore);
                    QCoro::Task<void> resume = resumeAsync(worker, cancel);
                    co_await std::move(resume);
                } catch (const std::exception& e) {
                    m_logger.error(e,
                                   u"[Engine] Worker {WorkerId} of task {TaskId} could not be "
                                   u"restored",
                                   workerRow.id, task->id);
                }
            }
            // Workers that finished before the restart still count: a task whose workers
            // all completed is Completed, not Failed for want of workers.
            QCoro::Task<QList<StoredWorker>> loadFinished =
                m_store.loadFinishedWorkersAsync(task->id);
            const QList<StoredWorker> finishedRows = co_await std::move(loadFinished);
            QList<EngineWorkerStatus> finished;
            for (const StoredWorker& workerRow : finishedRows)
                finished.append(workerRow.status);
            task->restoreFinishedWorkers(std::move(finished));
            task->settle();
            m_logger.info(u"[Engine] Task {TaskId} restored with {Workers} worker(s)", task->id,
                          qint64(task->workers().size()));
        } catch (const std::exception& e) {
            m_logger.error(e, u"[Engine] Task {TaskId} could not be restored", row.id);
        }
    }
    // One window for both: a task that leaves it while the settling runs is not left out of
    // both.
    const QDateTime since = m_runtime.utcNow().addDays(-kFollowCompletedDays);
    QCoro::Task<void> settle = settleFinishedAsync(since, cancel);
    co_await std::move(settle);
    QCoro::Task<void> follow = followCompletedAsync(since, cancel);
    co_await std::move(follow);
}

bool EngineHost::followed(const StoredTask& task, const StoredWorker& worker)
{
    return task.status == EngineTaskStatus::Completed &&
           worker.status == EngineWorkerStatus::Completed &&
           worker.reason == EngineWorkerReason::Completed;
}

bool EngineHost::closedSince(const std::optional<QDateTime>& closedAt, const QDateTime& since)
{
    return closedAt && *closedAt >= since;
}

QCoro::Task<void> EngineHost::followCompletedAsync(QDateTime since, CancellationToken cancel)
{
    const std::weak_ptr<int> life = m_life;
    const Logger logger = m_logger;
    QList<StoredCompletedWorker> rows;
    try {
        QCoro::Task<QList<StoredCompletedWorker>> load =
            m_store.loadCompletedWorkersAsync(m_stockType, m_account, since);
        rows = co_await std::move(load);
    } catch (const std::exception& e) {
        if (!life.expired())
            logger.error(e, u"[Engine] The completed tasks could not be loaded: their orders are "
                            u"not followed");
        co_return;
    }
    if (life.expired() || m_disposed)
        co_return;
    std::vector<std::shared_ptr<Completed>> following;
    for (const StoredCompletedWorker& row : std::as_const(rows)) {
        // Tracked already (reopened at this start): its orders reach it.
        if (m_tasks.find(row.task.id) || !followed(row.task, row.worker) ||
            !closedSince(row.task.closedAt, since))
            continue;
        auto completed = std::make_shared<Completed>();
        completed->task = row.task;
        completed->worker = row.worker;
        completed->others = row.others;
        for (const QString& bet : row.betIds)
            if (!m_completed.contains(bet))
                m_completed.insert(bet, completed);
        following.push_back(std::move(completed));
    }
    if (following.empty())
        co_return;
    // What the exchange rested again while the engine was down tells no update.
    QCoro::Task<bool> read = reopenRestingAsync(cancel, kFirstReconcileRetryMs);
    const bool answered = co_await std::move(read);
    if (answered || life.expired() || m_disposed)
        co_return;
    // A failed read is no answer: asked again after a wait while the engine runs. Meanwhile
    // the orders stay filed (an update still reopens its task) and the settling leaves them.
    detach(retryFollowAsync(std::move(following)), QStringLiteral("[Engine] follow"), logger);
}

QCoro::Task<bool> EngineHost::reopenRestingAsync(CancellationToken cancel, qint64 nextWaitMs)
{
    const std::weak_ptr<int> life = m_life;
    const Logger logger = m_logger;
    QList<StockOrderPtr> open;
    try {
        const std::shared_ptr<IStock> stock = m_stock;
        QCoro::Task<QList<StockOrderPtr>> read = stock->getOpenOrdersAsync(std::move(cancel));
        open = co_await std::move(read);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        if (!life.expired())
            logger.warn(e,
                        u"[Engine] The open orders of the completed tasks could not be read, "
                        u"again in {Wait} ms",
                        nextWaitMs);
        co_return false;
    }
    if (life.expired() || m_disposed)
        co_return true;
    for (const StockOrderPtr& order : std::as_const(open)) {
        if (!order)
            continue;
        const std::shared_ptr<Completed> completed = m_completed.value(order->id);
        const bool working = order->status == StockOrderStatus::Unmatched ||
                             order->status == StockOrderStatus::PartiallyMatched;
        if (!completed || !working || order->remaining.value_or(Decimal()) <= Decimal() ||
            completed->reopening)
            continue;
        // The figures read are applied as the orders are rebuilt, as an update's would be: a
        // reopen that cannot read the order again still knows that it works.
        completed->withdrawals.append(StockOrderUpdate{.id = order->id,
                                                       .marketId = order->marketId,
                                                       .runnerId = order->runnerId,
                                                       .fills = {},
                                                       .status = order->status,
                                                       .side = order->side,
                                                       .price = order->price,
                                                       .size = order->size,
                                                       .remaining = *order->remaining,
                                                       .matched = order->matched,
                                                       .withdrawn = {},
                                                       .keepInPlay = order->keepInPlay});
        reopen(completed);
    }
    co_return true;
}

QCoro::Task<void>
EngineHost::retryFollowAsync(std::vector<std::shared_ptr<Completed>> following)
{
    const std::weak_ptr<int> life = m_life;
    const CancellationToken stop = m_stopping.token();
    Clock& clock = m_runtime.clock();
    for (qint64 waitMs = kFirstReconcileRetryMs;;
         waitMs = std::min(waitMs * 2, kLongestReconcileRetryMs)) {
        // A stop of the engine ends the wait (OperationCanceledException): nothing is read.
        QCoro::Task<void> wait = delay(waitMs, stop, clock);
        co_await std::move(wait);
        if (life.expired() || m_disposed)
            co_return;
        // Those reopened by an update meanwhile need no read.
        const bool waiting =
            std::any_of(following.cbegin(), following.cend(),
                        [](const std::shared_ptr<Completed>& c) { return !c->reopening; });
        if (!waiting)
            co_return;
        QCoro::Task<bool> read =
            reopenRestingAsync(stop, std::min(waitMs * 2, kLongestReconcileRetryMs));
        const bool answered = co_await std::move(read);
        if (answered || life.expired())
            co_return;
    }
}

QCoro::Task<void> EngineHost::settleFinishedAsync(QDateTime since, CancellationToken cancel)
{
    QCoro::Task<QList<StoredUnsettledWorker>> load =
        m_store.loadUnsettledWorkersAsync(m_stockType, m_account);
    const QList<StoredUnsettledWorker> rows = co_await std::move(load);
    for (const StoredUnsettledWorker& row : rows) {
        // A worker that ended at this start (its market closed) closes its orders already.
        if (follows(row.worker.id))
            continue;
        // The order of a worker that completed because it matched in full works again only
        // where the exchange took a match back: while its task is followed, it is reopened
        // (followCompletedAsync), never cancelled. Past that, nothing follows the order, and
        // it is cancelled as a worker whose market closed cancels what it left.
        const bool completed = followed(row.task, row.worker);
        if (completed && closedSince(row.task.closedAt, since))
            continue;
        try {
            // Kept apart from the tracked tasks: restored only to end its orders.
            const std::shared_ptr<EngineTask> task = m_taskFactory->restore(row.task);
            QCoro::Task<std::shared_ptr<EngineWorker>> restore =
                m_workerFactory->restoreAsync(row.worker, task, cancel);
            const std::shared_ptr<EngineWorker> worker = co_await std::move(restore);
            std::vector<std::shared_ptr<EngineExecutor>> executors;
            for (const auto& [role, executor] : worker->executors())
                executors.push_back(executor);
            for (const std::shared_ptr<EngineExecutor>& executor : executors) {
                QCoro::Task<void> settle = executor->settleAsync(cancel, completed);
                co_await std::move(settle);
            }
        } catch (const OperationCanceledException&) {
            throw;
        } catch (const std::exception& e) {
            m_logger.error(e,
                           u"[Engine] Worker {WorkerId} of task {TaskId}: its orders could not "
                           u"be settled",
                           row.worker.id, row.task.id);
        }
    }
}

QCoro::Task<void> EngineHost::resumeAsync(std::shared_ptr<EngineWorker> worker,
                                          CancellationToken cancel)
{
    const std::shared_ptr<IStock> stock = m_stock;
    // Also run from a reopen the host does not wait for: it may be gone after any wait.
    const std::weak_ptr<int> life = m_life;
    QCoro::Task<StockMarketPtr> read = stock->getMarketAsync(worker->marketId(), cancel);
    const StockMarketPtr market = co_await std::move(read);
    if (life.expired())
        co_return;
    QCoro::Task<bool> align = alignAsync(worker, cancel);
    const bool aligned = co_await std::move(align);
    if (life.expired())
        co_return;
    if (!aligned) {
        // A read of the exchange that failed is no answer: the worker's orders are aligned
        // again after a wait, never given up on, and the other tasks are restored meanwhile.
        detach(retryResumeAsync(worker, market), QStringLiteral("[Engine] resume"), m_logger);
        co_return;
    }
    QCoro::Task<void> run = runRestoredAsync(std::move(worker), market, std::move(cancel));
    co_await std::move(run);
}

QCoro::Task<bool> EngineHost::alignAsync(std::shared_ptr<EngineWorker> worker,
                                         CancellationToken cancel)
{
    const std::weak_ptr<int> life = m_life;
    const Logger logger = m_logger;
    try {
        QCoro::Task<void> reconcile = worker->reconcileExecutorsAsync(std::move(cancel));
        co_await std::move(reconcile);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        if (!life.expired())
            logger.warn(e,
                        u"[Engine] Worker {WorkerId} of task {TaskId}: the exchange could not "
                        u"be read",
                        worker->id, worker->taskId());
        co_return false;
    }
    // Once the engine stopped, the next start says it, against the figure stored.
    if (!life.expired() && !m_disposed)
        journalReopened(*worker);
    co_return true;
}

void EngineHost::journalReopened(const EngineWorker& worker)
{
    for (const auto& [role, executor] : worker.executors())
        executor->journalReopened();
}

QCoro::Task<void> EngineHost::retryResumeAsync(std::shared_ptr<EngineWorker> worker,
                                               StockMarketPtr market)
{
    const std::weak_ptr<int> life = m_life;
    const Logger logger = m_logger;
    Clock& clock = m_runtime.clock();
    // Ends when the worker's task is halted (the engine stops) or cancelled.
    const CancellationToken stop = worker->executorContext().cancelToken;
    for (qint64 waitMs = kFirstReconcileRetryMs;;
         waitMs = std::min(waitMs * 2, kLongestReconcileRetryMs)) {
        try {
            QCoro::Task<void> wait = delay(waitMs, stop, clock);
            co_await std::move(wait);
            if (life.expired())
                co_return;
            QCoro::Task<void> reconcile = worker->reconcileExecutorsAsync(stop);
            co_await std::move(reconcile);
            break;
        } catch (const OperationCanceledException&) {
            if (!life.expired())
                closeStopped(worker);
            co_return;
        } catch (const std::exception& e) {
            if (life.expired())
                co_return;
            logger.warn(e,
                        u"[Engine] Worker {WorkerId} of task {TaskId}: the exchange could "
                        u"not be read, again in {Wait} ms",
                        worker->id, worker->taskId(),
                        std::min(waitMs * 2, kLongestReconcileRetryMs));
        }
    }
    if (life.expired())
        co_return;
    journalReopened(*worker);
    logger.info(u"[Engine] Worker {WorkerId} of task {TaskId} aligned with the exchange",
                worker->id, worker->taskId());
    // The caller's token may outlive the engine: the worker's own ends with its task.
    QCoro::Task<void> run = runRestoredAsync(std::move(worker), std::move(market), stop);
    co_await std::move(run);
}

QCoro::Task<void> EngineHost::runRestoredAsync(std::shared_ptr<EngineWorker> worker,
                                               StockMarketPtr market, CancellationToken cancel)
{
    if (!market || market->state == StockMarketState::Closed) {
        worker->setStatus(EngineWorkerStatus::Failed, EngineWorkerReason::MarketClosed,
                          QStringLiteral("[Resume]"), QString());
        co_return;
    }
    // Also run from a retry the host does not wait for: it may be gone after any wait.
    const std::weak_ptr<int> life = m_life;
    QCoro::Task<std::shared_ptr<EngineMarket>> get = m_instruments->getAsync(market, cancel);
    const std::shared_ptr<EngineMarket> engineMarket = co_await std::move(get);
    if (life.expired())
        co_return;
    if (!engineMarket) {
        worker->setStatus(EngineWorkerStatus::Failed, EngineWorkerReason::Error,
                          QStringLiteral("[Resume]"), QString());
        co_return;
    }
    // Until the worker listens, the market stays kept even if its other workers finish.
    const InstrumentManager::Opening opening = m_instruments->open(engineMarket);
    QCoro::Task<void> init = worker->initAsync(cancel);
    co_await std::move(init);
    if (life.expired())
        co_return;
    worker->startExecutors();
    QCoro::Task<void> run = runWorkerAsync(worker, engineMarket, cancel);
    co_await std::move(run);
    if (life.expired())
        co_return;
    // What matched between the reads above and the listening reached no one: the orders
    // are read once more, now that every later change reaches the worker.
    QCoro::Task<void> catchUp = worker->catchUpExecutorsAsync(cancel);
    co_await std::move(catchUp);
}

QCoro::Task<std::shared_ptr<EngineWorker>> EngineHost::openWorkerAsync(EngineTask& task,
                                                                       StockMarketPtr market,
                                                                       EngineRunnerScope scope,
                                                                       CancellationToken cancel)
{
    const std::shared_ptr<EngineTask> held = task.shared_from_this();
    QCoro::Task<std::shared_ptr<EngineMarket>> get = m_instruments->getAsync(market, cancel);
    const std::shared_ptr<EngineMarket> engineMarket = co_await std::move(get);
    if (!engineMarket)
        co_return std::shared_ptr<EngineWorker>();
    // Until the worker listens, the market stays kept even if its other workers finish
    // while this one is stored and set up.
    const InstrumentManager::Opening opening = m_instruments->open(engineMarket);
    QCoro::Task<std::shared_ptr<EngineWorker>> create =
        m_workerFactory->createAsync(held, std::move(scope), engineMarket->rowId, cancel);
    const std::shared_ptr<EngineWorker> worker = co_await std::move(create);
    QCoro::Task<void> init = worker->initAsync(cancel);
    co_await std::move(init);
    QCoro::Task<void> run = runWorkerAsync(worker, engineMarket, cancel);
    co_await std::move(run);
    co_return worker;
}

QCoro::Task<void> EngineHost::runWorkerAsync(std::shared_ptr<EngineWorker> worker,
                                             std::shared_ptr<EngineMarket> market,
                                             CancellationToken cancel)
{
    market->listeners().insert(worker->id, worker);
    m_running.insert(worker.get());
    worker->start();
    QCoro::Task<void> watch = m_feed->watchAsync(worker->marketId(), cancel);
    co_await std::move(watch);
    worker->wake();
}

namespace {

/// Shuts each of `workers` down in turn; the first failure is kept in `first` and the others
/// are still shut down.
QCoro::Task<void> shutdownEach(std::vector<std::shared_ptr<EngineWorker>> workers,
                               std::exception_ptr& first)
{
    for (const std::shared_ptr<EngineWorker>& worker : workers) {
        try {
            QCoro::Task<void> shutdown = worker->shutdownAsync();
            co_await std::move(shutdown);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
}

} // namespace

QCoro::Task<void> EngineHost::disposeAsync()
{
    m_disposed = true;
    m_completed.clear();
    m_lateWithdrawals.clear();
    std::exception_ptr first;
    const QList<std::shared_ptr<EngineTask>> tasks = this->tasks();
    for (const std::shared_ptr<EngineTask>& task : tasks) {
        std::vector<std::shared_ptr<EngineWorker>> workers;
        for (const auto& [marketId, worker] : task->workers())
            workers.push_back(worker);
        QCoro::Task<void> shutdown = shutdownEach(std::move(workers), first);
        co_await std::move(shutdown);
        try {
            task->halt();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        disconnect(task.get(), nullptr, this, nullptr);
    }
    // Ended tasks whose workers still close: their closes end with the engine too.
    const std::vector<std::shared_ptr<EngineTask>> closing = std::exchange(m_closing, {});
    for (const std::shared_ptr<EngineTask>& task : closing) {
        std::vector<std::shared_ptr<EngineWorker>> workers;
        for (const auto& [marketId, worker] : task->workers())
            if (worker->isClosing())
                workers.push_back(worker);
        QCoro::Task<void> shutdown = shutdownEach(std::move(workers), first);
        co_await std::move(shutdown);
        disconnect(task.get(), nullptr, this, nullptr);
    }
    m_tasks.clear();
    m_running.clear();
    m_feed->dispose();
    if (first)
        std::rethrow_exception(first);
}

void EngineHost::track(const std::shared_ptr<EngineTask>& task)
{
    if (std::shared_ptr<EngineTask>* old = m_tasks.find(task->id); old && *old != task)
        disconnect(old->get(), nullptr, this, nullptr);
    m_tasks.insert(task->id, task);
    connect(task.get(), &EngineTask::workerFinished, this,
            [this](EngineWorker* worker) { release(*worker); });
    connect(task.get(), &EngineTask::finished, this, [this](EngineTask* t) { forget(*t); });
}

void EngineHost::release(EngineWorker& worker)
{
    // Only a worker that was registered and watched gives its watch back: a worker that
    // failed before that must not end another worker's polling of the same market.
    if (m_running.erase(&worker) != 0) {
        m_instruments->release(worker.marketId(), worker.id);
        m_feed->poller().unwatch(worker.marketId());
    }
    EngineTask* task = worker.task();
    const auto kept =
        std::find_if(m_closing.begin(), m_closing.end(),
                     [task](const std::shared_ptr<EngineTask>& t) { return t.get() == task; });
    if (kept == m_closing.end() || closing(*task, &worker))
        return;
    disconnect(task, nullptr, this, nullptr);
    m_closing.erase(kept);
}

void EngineHost::forget(EngineTask& task)
{
    rememberCompleted(task);
    if (closing(task, nullptr)) {
        // A worker still closes its orders: followed until it has finished (release).
        disconnect(&task, &EngineTask::finished, this, nullptr);
        m_closing.push_back(task.shared_from_this());
    } else {
        disconnect(&task, nullptr, this, nullptr);
    }
    if (std::shared_ptr<EngineTask>* kept = m_tasks.find(task.id); kept && kept->get() == &task)
        m_tasks.remove(task.id);
    ++m_finishedTasks;
}

bool EngineHost::follows(qint64 workerId) const
{
    const auto closes = [workerId](const EngineTask& task) {
        for (const auto& [marketId, worker] : task.workers())
            if (worker->id == workerId && worker->isClosing())
                return true;
        return false;
    };
    for (const auto& [id, task] : m_tasks)
        if (closes(*task))
            return true;
    return std::any_of(
        m_closing.cbegin(), m_closing.cend(),
        [&closes](const std::shared_ptr<EngineTask>& task) { return closes(*task); });
}

void EngineHost::closeStopped(const std::shared_ptr<EngineWorker>& worker)
{
    EngineTask* task = worker->task();
    if (m_disposed || !task || !isTerminal(task->status()) || isTerminal(worker->status()))
        return;
    // Its order may rest at the exchange, read or not: the close cancels it, and what the
    // cancel's answer says is what the worker ends with. A cancel that fails is tried again
    // while the task is kept here; one that never gets through leaves the order stored
    // working, which the next start cancels (settleFinishedAsync).
    worker->setStatus(EngineWorkerStatus::Cancelled, EngineWorkerReason::Canceled,
                      worker->tag(u"TaskStopped"), QString());
    if (!worker->isClosing())
        return;
    const bool kept =
        std::any_of(m_closing.cbegin(), m_closing.cend(),
                    [task](const std::shared_ptr<EngineTask>& t) { return t.get() == task; });
    if (kept)
        return;
    m_closing.push_back(task->shared_from_this());
    connect(task, &EngineTask::workerFinished, this,
            [this](EngineWorker* finished) { release(*finished); });
}

bool EngineHost::closing(const EngineTask& task, const EngineWorker* except)
{
    for (const auto& [marketId, worker] : task.workers())
        if (worker.get() != except && worker->isClosing())
            return true;
    return false;
}

void EngineHost::rememberCompleted(const EngineTask& task)
{
    if (m_disposed)
        return;
    for (const auto& [marketId, worker] : task.workers()) {
        QList<StockOrderUpdate> late;
        QHash<qint64, Decimal> matched;
        bool takenBack = false;
        QStringList bets;
        for (const auto& [role, executor] : worker->executors()) {
            if (executor->status() != EngineExecutorStatus::Completed)
                continue;
            if (executor->matchedAtCompletion())
                matched.insert(executor->id(), *executor->matchedAtCompletion());
            for (const std::shared_ptr<EngineOrder>& order : executor->orders()) {
                if (order->betId().isEmpty())
                    continue;
                bets.append(order->betId());
                late.append(m_lateWithdrawals.take(order->betId()));
                // Withdrawn while the worker finished: the order works at the exchange again.
                takenBack = takenBack || EngineOrderStatusExtensions::isLive(order->status);
            }
        }
        if (task.status() != EngineTaskStatus::Completed ||
            worker->status() != EngineWorkerStatus::Completed || worker->isClosing() ||
            bets.isEmpty())
            continue;
        auto completed = std::make_shared<Completed>();
        completed->task = StorageMapping::toStored(task);
        completed->worker = StorageMapping::toStored(*worker);
        completed->matchedAtCompletion = std::move(matched);
        for (const auto& [otherMarketId, other] : task.workers())
            if (other != worker)
                completed->others.append(other->status());
        for (const QString& bet : std::as_const(bets))
            m_completed.insert(bet, completed);
        if (takenBack || !late.isEmpty()) {
            completed->withdrawals = std::move(late);
            reopen(completed);
        }
    }
}

void EngineHost::onWithdrawn(const StockOrderUpdate& update)
{
    if (m_disposed)
        return;
    if (const std::shared_ptr<Completed> completed = m_completed.value(update.id)) {
        completed->withdrawals.append(update);
        if (!completed->reopening)
            reopen(completed);
        return;
    }
    for (const auto& [id, task] : m_tasks)
        for (const auto& [marketId, worker] : task->workers())
            for (const auto& [role, executor] : worker->executors()) {
                if (!executor->ordersByBet().contains(update.id))
                    continue;
                if (executor->status() == EngineExecutorStatus::Completed)
                    // Its worker may stop listening before the update is applied.
                    m_lateWithdrawals[update.id].append(update);
                else if (!m_running.contains(worker.get()))
                    // Not listening yet: applied once its orders are aligned (the same
                    // withdrawal told twice changes nothing).
                    executor->postOrder(update);
                return;
            }
    // Filed under no order yet: a worker restored (at a start, or reopened) that does not
    // listen yet rebuilds its orders from their rows only as it aligns them. Its executors
    // take the withdrawal then (reconcileAsync); one without the order ignores it.
    for (const auto& [id, task] : m_tasks)
        for (const auto& [marketId, worker] : task->workers()) {
            if (m_running.contains(worker.get()) ||
                (!update.marketId.isEmpty() && marketId != update.marketId))
                continue;
            for (const auto& [role, executor] : worker->executors())
                executor->postOrder(update);
        }
}

void EngineHost::onWorking(const StockOrderUpdate& update)
{
    if (m_disposed)
        return;
    const std::shared_ptr<Completed> completed = m_completed.value(update.id);
    if (!completed)
        return;
    completed->withdrawals.append(update);
    if (!completed->reopening)
        reopen(completed);
}

void EngineHost::reopen(const std::shared_ptr<Completed>& completed)
{
    completed->reopening = true;
    detach(reopenAsync(completed), QStringLiteral("[Engine] reopen"), m_logger);
}

QCoro::Task<void> EngineHost::reopenAsync(std::shared_ptr<Completed> completed)
{
    const std::weak_ptr<int> life = m_life;
    const Logger logger = m_logger;
    StoredTask taskRow = completed->task;
    taskRow.status = EngineTaskStatus::Active;
    taskRow.stopReason = EngineTaskStopReason::None;
    taskRow.isActive = true;
    taskRow.closedAt.reset();
    StoredWorker workerRow = completed->worker;
    workerRow.status = EngineWorkerStatus::Active;
    workerRow.reason = EngineWorkerReason::None;
    workerRow.isActive = true;
    workerRow.closedAt.reset();
    std::shared_ptr<EngineWorker> reopened;
    try {
        const std::shared_ptr<EngineTask> task = m_taskFactory->restore(taskRow);
        QCoro::Task<std::shared_ptr<EngineWorker>> restore =
            m_workerFactory->restoreAsync(workerRow, task, CancellationToken::none());
        const std::shared_ptr<EngineWorker> worker = co_await std::move(restore);
        if (life.expired() || m_disposed)
            co_return;
        // From here the tracked task hears the withdrawals of its orders.
        m_completed.removeIf(
            [&completed](const auto& entry) { return entry.value() == completed; });
        task->restoreFinishedWorkers(completed->others);
        track(task);
        logger.warn(u"[Engine] Task {TaskId}: the exchange took back a fill of completed worker "
                    u"{WorkerId}, which works again",
                    task->id, worker->id);
        std::vector<std::shared_ptr<EngineExecutor>> executors;
        std::vector<Decimal> matchedBefore;
        for (const auto& [role, executor] : worker->executors()) {
            executors.push_back(executor);
            // What it had matched when it completed; a restart knows it from its row, which
            // nothing changed since.
            matchedBefore.push_back(completed->matchedAtCompletion.value(
                executor->id(), executor->fill().totals().sizeMatched.value_or(Decimal())));
        }
        for (size_t i = 0; i < executors.size(); ++i) {
            const std::shared_ptr<EngineExecutor>& executor = executors[i];
            executor->reopen(executor->tag(u"Reopen"), matchedBefore[i]);
            // Applied as the orders are rebuilt from their rows.
            for (const StockOrderUpdate& withdrawal : std::as_const(completed->withdrawals))
                executor->postOrder(withdrawal);
        }
        completed->withdrawals.clear();
        const CancellationToken token = worker->executorContext().cancelToken;
        // Stored working at once: an engine stop from here on leaves a task that the next
        // start restores, and its restore aligns the orders with the exchange as this does.
        task->saveState();
        worker->saveState();
        // Not read: aligned again after a wait by the resume below. A stop of the task
        // meanwhile does not end the alignment: the close that follows it needs the orders as
        // the exchange holds them, to cancel what rests there again.
        QCoro::Task<bool> align = alignAsync(worker, CancellationToken::none());
        co_await std::move(align);
        if (life.expired() || m_disposed)
            co_return;
        // Said once the orders were aligned, or with what the updates that reopened it
        // told where the exchange could not be read.
        journalReopened(*worker);
        if (isTerminal(task->status())) {
            // Stopped while it reopened: what rests again at the exchange is cancelled by the
            // worker's close, and the worker ends as stopped.
            closeStopped(worker);
            co_return;
        }
        reopened = worker;
        QCoro::Task<void> resume = resumeAsync(worker, token);
        co_await std::move(resume);
    } catch (const OperationCanceledException&) {
        // Stopped while it resumed: its close cancels what rests again at the exchange.
        if (!life.expired() && reopened)
            closeStopped(reopened);
    } catch (const std::exception& e) {
        if (!life.expired()) {
            m_completed.removeIf(
                [&completed](const auto& entry) { return entry.value() == completed; });
            logger.error(e, u"[Engine] Worker {WorkerId} of task {TaskId} could not be reopened",
                         completed->worker.id, completed->task.id);
        }
    }
}

} // namespace vexlane
