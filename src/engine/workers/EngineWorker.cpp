/*
 * Runs one worker: updates come in through queues, loops apply them, and executors act on the
 * result. onMarket, onPrice and onOrder only post; their loops update the price or pass the order
 * on, then wake the process loop, which calls processAsync. setStatus guards live status changes,
 * and reaching a terminal one starts finishAsync, which closes the executors, lets the task settle
 * and stops the loops. The loops hold the worker weakly while they wait, and each queue item taken
 * must be matched by a release.
 */
#include "engine/workers/EngineWorker.h"

#include "base/Error.h"
#include "base/async/Async.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/journal/IEngineJournal.h"
#include "engine/markets/EngineMarketStatusExtensions.h"
#include "engine/runtime/EngineActivity.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"
#include "engine/storage/StoredState.h"
#include "engine/tasks/EngineTask.h"

namespace vexlane {

namespace {

// These views point at literals, so the loops can keep them across suspensions.
constexpr QStringView kMarketLoop = u"RunMarketLoopAsync";
constexpr QStringView kPriceLoop = u"RunPriceLoopAsync";
constexpr QStringView kOrderLoop = u"RunOrderLoopAsync";
constexpr QStringView kProcessLoop = u"RunProcessLoopAsync";

} // namespace

// Members are initialised in the order the class declares them: m_context has to come before the
// queues, and m_linked before m_executorContext, which takes its token. That token fires when
// either the task or this worker is stopped. The price queue is not in latest mode, because an
// update that is no snapshot changes just some levels and a lost one would leave the book wrong.
EngineWorker::EngineWorker(EngineTask& task, const EngineWorkerScope& scope, QString runnerId,
                           EngineWorkerContext context)
    : m_marketId(scope.marketId), m_runnerId(std::move(runnerId)), m_task(&task), m_taskId(task.id),
      m_context(std::move(context)),
      m_marketQueue(std::make_shared<EngineQueue<StockMarketPtr>>(
          m_context.runtime.activity(), EngineQueue<StockMarketPtr>::latest)),
      m_priceQueue(std::make_shared<EngineQueue<StockPriceUpdate>>(m_context.runtime.activity())),
      m_orderQueue(std::make_shared<EngineQueue<StockOrderUpdate>>(m_context.runtime.activity())),
      m_processQueue(std::make_shared<EngineQueue<bool>>(m_context.runtime.activity(),
                                                         EngineQueue<bool>::latest)),
      m_linked(CancellationSource::createLinked(task.cancelToken(), m_stop.token())),
      m_executorContext{m_context.store,    m_context.journal,
                        m_context.notifier, EngineOrderApi(task.context().stock, m_context.claims),
                        m_context.currency, m_context.logger,
                        m_linked.token(),   m_context.runtime},
      m_finished(std::make_shared<OneShot<void>>())
{
}

EngineWorker::~EngineWorker()
{
    // Loops still waiting on the queues end instead of waiting forever.
    stop();
}

EngineTask* EngineWorker::task() const
{
    return m_task.data();
}

// The live task is asked first, because a task not yet stored has id 0 when the constructor copies
// it. The copy answers once the task is gone.
qint64 EngineWorker::taskId() const
{
    return m_task ? m_task->id : m_taskId;
}

void EngineWorker::onMarket(const StockMarketPtr& market)
{
    m_marketQueue->post(market);
}

void EngineWorker::onPrice(const StockPriceUpdate& update)
{
    m_priceQueue->post(update);
}

void EngineWorker::onOrder(const StockOrderUpdate& update)
{
    m_orderQueue->post(update);
}

// Writes the fields directly, past the checks in setStatus, so a restored terminal status does not
// start finishAsync.
void EngineWorker::restoreStatus(EngineWorkerStatus status, EngineWorkerReason reason)
{
    m_status = status;
    m_reason = reason;
}

void EngineWorker::setExecutor(EngineExecutorRole role, std::shared_ptr<EngineExecutor> executor)
{
    m_executors.insert(role, std::move(executor));
}

// Returns a copy, so callers can loop across a co_await while the executors stay alive and
// m_executors is free to change.
std::vector<std::shared_ptr<EngineExecutor>> EngineWorker::executorList() const
{
    std::vector<std::shared_ptr<EngineExecutor>> list;
    list.reserve(size_t(m_executors.size()));
    for (const auto& [role, executor] : m_executors)
        list.push_back(executor);
    return list;
}

// For task 12, worker 3 and member SaveState the result is [12][3][SaveState].
QString EngineWorker::tag(QStringView member) const
{
    return u'[' + QString::number(taskId()) + u"][" + QString::number(id) + u"][" + member + u']';
}

void EngineWorker::start()
{
    m_context.journal->recordWorker(*this, m_status);
    // The worker must already be owned by a shared_ptr; otherwise this pointer is empty and the
    // loops end as soon as they try to lock it.
    const std::weak_ptr<EngineWorker> self = weak_from_this();
    const CancellationToken token = m_linked.token();
    const Logger& log = m_context.logger;
    const std::shared_ptr<EngineActivity>& keep = m_context.activityOwner;
    detach(runMarketLoopAsync(self, m_marketQueue, token, keep), tag(kMarketLoop), log);
    detach(runPriceLoopAsync(self, m_priceQueue, token, keep), tag(kPriceLoop), log);
    detach(runOrderLoopAsync(self, m_orderQueue, token, keep), tag(kOrderLoop), log);
    detach(runProcessLoopAsync(self, m_processQueue, token, keep), tag(kProcessLoop), log);
}

void EngineWorker::startExecutors()
{
    for (const std::shared_ptr<EngineExecutor>& executor : executorList()) {
        executor->start();
        wake(*executor);
    }
}

QCoro::Task<void> EngineWorker::reconcileExecutorsAsync(CancellationToken cancel)
{
    // Keeps the worker alive while the coroutine is suspended, even if its other owners let go.
    const std::shared_ptr<EngineWorker> self = shared_from_this();
    const std::vector<std::shared_ptr<EngineExecutor>> executors = executorList();
    // Executors are reconciled one after another; an exception from one skips the rest and reaches
    // the caller.
    for (const std::shared_ptr<EngineExecutor>& executor : executors) {
        QCoro::Task<void> reconcile = executor->reconcileAsync(cancel);
        co_await std::move(reconcile);
    }
}

QCoro::Task<void> EngineWorker::catchUpExecutorsAsync(CancellationToken cancel)
{
    const std::shared_ptr<EngineWorker> self = shared_from_this();
    const std::vector<std::shared_ptr<EngineExecutor>> executors = executorList();
    // Sequential as in reconcileExecutorsAsync, with a failure likewise ending the pass.
    for (const std::shared_ptr<EngineExecutor>& executor : executors) {
        QCoro::Task<void> catchUp = executor->catchUpAsync(cancel);
        co_await std::move(catchUp);
    }
}

QCoro::Task<void> EngineWorker::shutdownAsync()
{
    const std::shared_ptr<EngineWorker> self = shared_from_this();
    const std::vector<std::shared_ptr<EngineExecutor>> executors = executorList();
    for (const std::shared_ptr<EngineExecutor>& executor : executors) {
        QCoro::Task<void> shutdown = executor->shutdownAsync();
        co_await std::move(shutdown);
    }
    // Saved last, so the row reflects what the executors' shutdown changed in the worker.
    saveState();
}

void EngineWorker::halt()
{
    // Set before anything is stopped: from here on setStatus ignores changes, so an error caused
    // by the halt itself cannot mark the worker as failed in its row.
    m_halted = true;
    for (const std::shared_ptr<EngineExecutor>& executor : executorList())
        executor->halt();
    stop();
}

// Can run more than once, since halt, dispose and the destructor all lead here. Cancelling m_stop
// reaches this worker's linked token but not the task's token, so the task's other workers go on.
void EngineWorker::stop()
{
    m_marketQueue->complete();
    m_priceQueue->complete();
    m_orderQueue->complete();
    m_processQueue->complete();
    if (!m_stop.isCancellationRequested())
        m_stop.cancel();
}

void EngineWorker::dispose()
{
    stop();
}

void EngineWorker::wake()
{
    // The posted value carries no meaning; the process loop only counts the items it takes.
    m_processQueue->post(false);
}

void EngineWorker::wake(EngineExecutor& executor)
{
    executor.wake();
}

void EngineWorker::pushPrice(EngineExecutor& executor)
{
    EnginePrice& view = executor.priceView();
    // The ladder is handed over once, when the executor's view has none yet.
    if (!view.ladder())
        view.setLadder(m_price.ladder());
    // Compares the snapshots' contents and not their pointers, so a new but equal snapshot does
    // not wake the executor.
    if (*view.current() == *m_price.current())
        return;
    view.setCurrent(m_price.current());
    executor.wake();
}

void EngineWorker::setStatus(EngineWorkerStatus status, EngineWorkerReason reason,
                             const QString& tag, const QString& error)
{
    // A terminal status is final, and a halted worker keeps the status it had.
    if (m_halted || status == m_status || isTerminal(m_status))
        return;
    // Both fields are set before the journal and the store are called, as each is given the worker
    // itself.
    m_status = status;
    m_reason = reason;
    m_context.logger.info(u"{Tag} {Status} {Reason} {Error}", tag, status, reason, error);
    m_context.journal->recordWorker(*this, status);
    saveState();
    // m_finishing lets finishAsync start at most once.
    if (isTerminal(status) && !m_finishing) {
        m_finishing = true;
        // Entered before the coroutine is detached, so the activity already counts the finishing
        // work; finishAsync gives this unit back on both of its ways out.
        m_context.runtime.activity().enter();
        // The strong pointer keeps the worker alive until it has finished. this-> is needed
        // because the parameter tag hides the method.
        detach(finishAsync(shared_from_this()), this->tag(u"FinishAsync"), m_context.logger);
    }
}

void EngineWorker::setMarketStatus(EngineMarketStatus status)
{
    if (status == m_marketStatus)
        return;
    m_marketStatus = status;
    m_context.journal->recordMarket(*this, status);
    m_context.logger.info(u"{Tag} {Status}", tag(u"SetMarketStatus"), status);
}

// More than a query: a Closed price completes the worker on the way. Suspended only denies the
// current pass, so work resumes once the status changes.
bool EngineWorker::processingDenied()
{
    if (m_halted || !m_ready)
        return true;
    if (isTerminal(m_status))
        return true;
    switch (m_price.current()->status) {
    case EngineMarketStatus::Suspended:
        return true;
    case EngineMarketStatus::Closed:
        setStatus(EngineWorkerStatus::Completed, EngineWorkerReason::MarketClosed,
                  tag(u"ProcessingDenied"), QString());
        return true;
    default:
        return false;
    }
}

bool EngineWorker::applyBook(const StockPriceUpdate& update, const QString& runnerId)
{
    bool changed = false;
    // A snapshot replaces the whole book, so it counts as a change even when it holds no level for
    // this runner.
    if (update.isSnapshot) {
        m_book.clear();
        changed = true;
    }
    for (const StockPriceLevel& level : update.levels) {
        if (level.runnerId != runnerId)
            continue;
        m_book.set(level.side, level.price, level.size);
        changed = true;
    }
    // An update with levels for other runners only, and no snapshot, stops here and wakes nobody.
    if (!changed)
        return false;
    // A trade on another runner must not become this one's last price, so the previous value is
    // kept.
    const Decimal ltp = update.lastTrade && update.lastTrade->runnerId == runnerId
                            ? update.lastTrade->price
                            : m_price.current()->ltp;
    if (!m_price.update(m_book, ltp))
        return false;
    for (const auto& [role, executor] : m_executors)
        pushPrice(*executor);
    return true;
}

void EngineWorker::saveState()
{
    saveStoredState(
        m_context.logger,
        [this](StoreFailureHandler onFailure) {
            m_context.store->saveWorker(StorageMapping::toStored(*this), std::move(onFailure));
        },
        u"{Tag} worker could not be stored", tag(u"SaveState"));
}

QCoro::Task<void> EngineWorker::finishTask() const
{
    // The local copy lets the wait go on without touching the worker, which may be destroyed
    // meanwhile.
    const std::shared_ptr<OneShot<void>> finished = m_finished;
    co_await finished->wait();
}

bool EngineWorker::handleMarket(const StockMarketPtr& market)
{
    const EngineMarketStatus status =
        EngineMarketStatusExtensions::toStatus(market->state, market->inPlay);
    m_inPlay = market->inPlay;
    setMarketStatus(status);
    // Refers into the snapshot m_price holds now, so it must not be used after setCurrent replaces
    // that snapshot.
    const EnginePrice::Snapshot& cur = *m_price.current();
    const qint32 delay = market->delay.value_or(0);
    // Snapshots are shared as const, so a change is made on a copy that is then swapped in. If the
    // delay goes from 0 to 5 under the same status, the copy differs in betDelay alone.
    if (cur.status != status || cur.betDelay != delay) {
        EnginePrice::Snapshot next = cur;
        next.status = status;
        next.betDelay = delay;
        m_price.setCurrent(std::make_shared<const EnginePrice::Snapshot>(std::move(next)));
        for (const std::shared_ptr<EngineExecutor>& executor : executorList())
            pushPrice(*executor);
    }
    // Checked after the push, so the executors' views already show the closed market when the
    // worker completes. Returning false ends the market loop.
    if (market->state == StockMarketState::Closed) {
        setStatus(EngineWorkerStatus::Completed, EngineWorkerReason::MarketClosed, tag(kMarketLoop),
                  QString());
        return false;
    }
    wake();
    return true;
}

void EngineWorker::handleOrder(const StockOrderUpdate& update)
{
    // Each executor gets the update, whichever of them it concerns, and gets it before the wake so
    // that the next pass can find it.
    for (const std::shared_ptr<EngineExecutor>& executor : executorList())
        executor->postOrder(update);
    wake();
}

void EngineWorker::loopFailed(QStringView loop, const std::exception& error)
{
    setStatus(EngineWorkerStatus::Failed, EngineWorkerReason::Exception, tag(loop),
              exceptionMessage(error));
}

namespace {

/// The common frame of the market, price and order loops: wait, take every pending item
/// and handle it, give its unit back whatever happens; a cancellation ends the loop
/// quietly, a failure fails the worker; the queue is closed however the loop ends.
/// `handle` returns false to end the loop.
template <typename T, typename Handle>
QCoro::Task<void> runItemLoop(std::weak_ptr<EngineWorker> self,
                              std::shared_ptr<EngineQueue<T>> queue, CancellationToken cancel,
                              QStringView name, Handle handle)
{
    try {
        bool running = true;
        while (running) {
            QCoro::Task<bool> wait = queue->waitToRead(cancel);
            const bool more = co_await std::move(wait);
            if (!more)
                break;
            // Locked only after the wait and dropped before the next one, so an idle loop does not
            // keep the worker alive.
            const std::shared_ptr<EngineWorker> worker = self.lock();
            if (!worker)
                break;
            // The token may have been cancelled between the queue's signal and this point; no item
            // is handled then.
            cancel.throwIfCancellationRequested();
            while (running) {
                std::optional<T> item = queue->tryRead();
                if (!item)
                    break;
                try {
                    running = handle(*worker, *item);
                } catch (...) {
                    // The unit is returned before the exception goes on, or the activity would
                    // keep counting an item nobody handles.
                    queue->release(1);
                    throw;
                }
                queue->release(1);
            }
        }
    } catch (const OperationCanceledException&) {
    } catch (const std::exception& e) {
        // Unwinding has dropped the loop's own pointer, so the worker is locked again and may be
        // gone.
        if (const std::shared_ptr<EngineWorker> worker = self.lock())
            worker->setStatus(EngineWorkerStatus::Failed, EngineWorkerReason::Exception,
                              worker->tag(name), exceptionMessage(e));
    }
    // Also reached after a break that left items unread.
    queue->close();
}

} // namespace

QCoro::Task<void> EngineWorker::runMarketLoopAsync(std::weak_ptr<EngineWorker> self,
                                                   QueuePtr<StockMarketPtr> queue,
                                                   CancellationToken cancel,
                                                   std::shared_ptr<EngineActivity> keep)
{
    QCoro::Task<void> loop = runItemLoop<StockMarketPtr>(
        std::move(self), std::move(queue), std::move(cancel), kMarketLoop,
        [](EngineWorker& w, const StockMarketPtr& m) { return w.handleMarket(m); });
    co_await std::move(loop);
    // The queue was built on the activity that keep may own, so keep is let go only after the loop
    // has closed the queue.
    keep.reset();
}

QCoro::Task<void> EngineWorker::runPriceLoopAsync(std::weak_ptr<EngineWorker> self,
                                                  QueuePtr<StockPriceUpdate> queue,
                                                  CancellationToken cancel,
                                                  std::shared_ptr<EngineActivity> keep)
{
    QCoro::Task<void> loop =
        runItemLoop<StockPriceUpdate>(std::move(self), std::move(queue), std::move(cancel),
                                      kPriceLoop, [](EngineWorker& w, const StockPriceUpdate& u) {
                                          // Processing is woken only when the update changed the
                                          // price this runner shows.
                                          if (w.applyBook(u, w.runnerId()))
                                              w.wake();
                                          return true;
                                      });
    co_await std::move(loop);
    keep.reset();
}

QCoro::Task<void> EngineWorker::runOrderLoopAsync(std::weak_ptr<EngineWorker> self,
                                                  QueuePtr<StockOrderUpdate> queue,
                                                  CancellationToken cancel,
                                                  std::shared_ptr<EngineActivity> keep)
{
    QCoro::Task<void> loop =
        runItemLoop<StockOrderUpdate>(std::move(self), std::move(queue), std::move(cancel),
                                      kOrderLoop, [](EngineWorker& w, const StockOrderUpdate& u) {
                                          w.handleOrder(u);
                                          // Unlike the market loop, this one is not ended by an
                                          // item's content.
                                          return true;
                                      });
    co_await std::move(loop);
    keep.reset();
}

QCoro::Task<void> EngineWorker::runProcessLoopAsync(std::weak_ptr<EngineWorker> self,
                                                    QueuePtr<bool> queue, CancellationToken cancel,
                                                    std::shared_ptr<EngineActivity> keep)
{
    try {
        while (true) {
            QCoro::Task<bool> wait = queue->waitToRead(cancel);
            const bool more = co_await std::move(wait);
            if (!more)
                break;
            // However many items are read, one pass serves them: two give taken = 2, a single
            // processAsync call and release(2).
            qint32 taken = 0;
            while (queue->tryRead())
                ++taken;
            const std::shared_ptr<EngineWorker> worker = self.lock();
            if (!worker) {
                queue->release(taken);
                break;
            }
            bool canceled = false;
            try {
                QCoro::Task<void> step = worker->processAsync(cancel);
                co_await std::move(step);
            } catch (const OperationCanceledException&) {
                canceled = true;
            } catch (const std::exception& e) {
                // A failed pass is logged and the loop goes on, whereas an exception while
                // handling an item in the other loops fails the worker.
                worker->logger().error(e, u"{Tag} process threw", worker->tag(kProcessLoop));
            }
            // Released after the pass, so the activity counts it as running until it is over.
            queue->release(taken);
            if (canceled)
                break;
        }
    } catch (const OperationCanceledException&) {
    } catch (const std::exception& e) {
        if (const std::shared_ptr<EngineWorker> worker = self.lock())
            worker->loopFailed(kProcessLoop, e);
    }
    queue->close();
    keep.reset();
}

QCoro::Task<void> EngineWorker::finishAsync(std::shared_ptr<EngineWorker> self)
{
    EngineActivity& activity = self->m_context.runtime.activity();
    // Keeps the activity valid for the leave calls below, whatever the worker's other owners do.
    const std::shared_ptr<EngineActivity> keep = self->m_context.activityOwner;
    try {
        self->closedAt = self->m_context.runtime.utcNow();
        // Stores the closing time before the executors are closed, which may take a while.
        self->saveState();
        const std::vector<std::shared_ptr<EngineExecutor>> executors = self->executorList();
        for (const std::shared_ptr<EngineExecutor>& executor : executors) {
            try {
                // Uses the worker's own stop token and not the linked one, so that a cancelled
                // task does not cut short the closing of its executors.
                QCoro::Task<void> close = executor->closeAsync(self->m_stop.token());
                co_await std::move(close);
            } catch (const std::exception& e) {
                // Caught per executor, so one failure does not keep the others from being closed.
                self->logger().warn(e, u"{Tag} executor {ExecutorId} did not close cleanly",
                                    self->tag(u"FinishAsync"), executor->id());
            }
        }
        // Set before the task is told, so listeners already see the worker as closed.
        self->m_closed = true;
        if (EngineTask* task = self->task()) {
            // Whoever holds the task may let it go on hearing that its worker finished.
            const std::shared_ptr<EngineTask> held = task->weak_from_this().lock();
            // Sent before settle, which may end the whole task and emit its finished signal.
            task->notifyWorkerFinished(*self);
            task->settle();
        }
        // Comes after the closing, because stopping cancels the token given to closeAsync.
        self->dispose();
    } catch (...) {
        // The failure path still closes the worker, returns the unit and releases those waiting in
        // finishTask before the exception goes on.
        self->m_closed = true;
        activity.leave(1);
        self->m_finished->trySetResult();
        throw;
    }
    activity.leave(1);
    // Set last, so whoever waits in finishTask resumes after the task has settled and the unit is
    // back.
    self->m_finished->trySetResult();
}

} // namespace vexlane
