#include "engine/executors/EngineExecutor.h"

#include <algorithm>

#include "base/Error.h"
#include "base/async/Async.h"
#include "engine/EngineFailureLog.h"
#include "engine/journal/IEngineJournal.h"
#include "engine/orders/EngineOrder.h"
#include "engine/runtime/EngineActivity.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

namespace {

constexpr QStringView kExecutorProcessLoop = u"RunProcessLoopAsync";
constexpr QStringView kExecutorOrderLoop = u"ProcessingOrderAsync";

} // namespace

EngineExecutor::EngineExecutor(EngineWorker& worker)
    : createdAt(worker.context().runtime.nowMilliseconds()),
      minBetSize(worker.context().currency.minBetSize), m_worker(worker.weak_from_this()),
      m_taskId(worker.taskId()), m_workerId(worker.id), m_context(worker.executorContext()),
      m_activityOwner(worker.context().activityOwner),
      m_orderQueue(std::make_shared<EngineQueue<StockOrderUpdate>>(m_context.runtime.activity())),
      m_processQueue(std::make_shared<EngineQueue<bool>>(m_context.runtime.activity(),
                                                         EngineQueue<bool>::latest)),
      m_retry(m_context.runtime.clock())
{
}

EngineExecutor::~EngineExecutor()
{
    // Loops still waiting on the queues end instead of waiting forever.
    m_orderQueue->close();
    m_processQueue->close();
}

void EngineExecutor::restoreStatus(EngineExecutorStatus status, EngineExecutorReason reason)
{
    m_status = status;
    m_reason = reason;
}

QString EngineExecutor::tag(QStringView operation) const
{
    qint64 taskId = m_taskId;
    qint64 workerId = m_workerId;
    if (const std::shared_ptr<EngineWorker> w = m_worker.lock()) {
        taskId = w->taskId();
        workerId = w->id;
    }
    return u'[' + QString::number(taskId) + u"][" + QString::number(workerId) + u"][" +
           QString::number(m_id) + u"][" + operation + u']';
}

void EngineExecutor::adopt(std::shared_ptr<EngineOrder> order)
{
    m_currentOrder = order;
    // An order recorded before it was sent is listed already.
    if (std::find(m_orders.cbegin(), m_orders.cend(), order) == m_orders.cend())
        m_orders.push_back(std::move(order));
}

void EngineExecutor::addOrder(std::shared_ptr<EngineOrder> order)
{
    m_orders.push_back(std::move(order));
}

void EngineExecutor::fileOrder(const QString& betId, std::shared_ptr<EngineOrder> order)
{
    m_context.orderApi.claim(betId);
    m_ordersByBet.insert(betId, std::move(order));
}

void EngineExecutor::setStatus(EngineExecutorStatus status, EngineExecutorReason reason,
                               const QString& tag, const QString& error)
{
    if (m_halted || status == m_status || isFinal(m_status))
        return;
    changeStatus(status, reason, tag, error);
}

void EngineExecutor::reopen(const QString& tag, const Decimal& matched)
{
    if (m_halted || m_status != EngineExecutorStatus::Completed)
        return;
    // Stored with the status: a reopen that an engine stop ends before it is journalled is
    // journalled by the next start, against the same figure.
    m_reopenedFrom = matched;
    changeStatus(EngineExecutorStatus::Active, EngineExecutorReason::None, tag,
                 QStringLiteral("the exchange took a fill back"));
}

void EngineExecutor::journalReopened()
{
    if (m_halted || !m_reopenedFrom || m_status != EngineExecutorStatus::Active)
        return;
    const Decimal now = m_fill.totals().sizeMatched.value_or(Decimal());
    const Decimal takenBack = *m_reopenedFrom > now ? *m_reopenedFrom - now : Decimal();
    m_reopenedFrom.reset();
    m_context.journal->recordReopened(*this, takenBack);
    m_context.logger.warn(u"{Tag} works again: the exchange took back {Size} matched",
                          tag(u"Reopen"), takenBack);
    saveState();
}

void EngineExecutor::changeStatus(EngineExecutorStatus status, EngineExecutorReason reason,
                                  const QString& tag, const QString& error)
{
    m_status = status;
    m_reason = reason;
    if (status == EngineExecutorStatus::Completed)
        m_matchedAtCompletion = m_fill.totals().sizeMatched.value_or(Decimal());
    m_context.logger.info(u"{Tag} {Status} {Reason} {Error}", tag, status, reason, error);
    m_context.journal->recordExecutor(*this, status);
    saveState();
    wakeWorker();
}

void EngineExecutor::wakeWorker()
{
    if (const std::shared_ptr<EngineWorker> w = m_worker.lock())
        w->wake();
}

bool EngineExecutor::processingDenied() const
{
    return m_halted || isFinal(m_status) ||
           m_priceView.current()->status == EngineMarketStatus::Suspended;
}

void EngineExecutor::start()
{
    const std::weak_ptr<EngineExecutor> self = weak_from_this();
    const CancellationToken token = m_context.cancelToken;
    detach(runProcessLoopAsync(self, m_processQueue, token, m_activityOwner),
           tag(kExecutorProcessLoop), m_context.logger);
    detach(processingOrderAsync(self, m_orderQueue, token, m_activityOwner),
           tag(kExecutorOrderLoop), m_context.logger);
}

void EngineExecutor::wake()
{
    m_processQueue->post(true);
}

void EngineExecutor::postOrder(const StockOrderUpdate& update)
{
    m_orderQueue->post(update);
}

void EngineExecutor::halt()
{
    m_halted = true;
}

void EngineExecutor::saveState()
{
    const Logger& logger = m_context.logger;
    const QString saveTag = tag(u"SaveState");
    try {
        m_context.store->saveExecutor(StorageMapping::toStored(*this), [logger, saveTag](
                                                                           std::exception_ptr e) {
            logFailure(logger, LogLevel::Error, e, u"{Tag} executor could not be stored", saveTag);
        });
    } catch (const std::exception& e) {
        logger.error(e, u"{Tag} executor could not be stored", saveTag);
    }
}

std::optional<Decimal> EngineExecutor::ledgerSize() const
{
    Decimal sum;
    for (const std::shared_ptr<EngineOrder>& order : m_orders)
        for (const EngineTrade& t : order->trades())
            sum += t.size;
    return sum > Decimal() ? std::optional<Decimal>(sum) : std::nullopt;
}

std::optional<Decimal> EngineExecutor::ledgerAvgPrice() const
{
    Decimal sum;
    Decimal notional;
    for (const std::shared_ptr<EngineOrder>& order : m_orders)
        for (const EngineTrade& t : order->trades()) {
            sum += t.size;
            notional += t.size * t.price;
        }
    return sum > Decimal() ? std::optional<Decimal>(notional / sum) : std::nullopt;
}

QCoro::Task<void> EngineExecutor::safeProcessAsync(CancellationToken cancel)
{
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    const QString passTag = tag(u"SafeProcessAsync");
    try {
        QCoro::Task<void> pass = processAsync(cancel);
        co_await std::move(pass);
    } catch (const OperationCanceledException&) {
        setStatus(EngineExecutorStatus::Cancelled, EngineExecutorReason::Canceled, passTag,
                  QString());
    } catch (const std::exception& e) {
        setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception, passTag,
                  exceptionMessage(e));
    }
}

QCoro::Task<void> EngineExecutor::shutdownAsync()
{
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    // A close between two tries of its cancel stops at once; one under way has its own
    // time-out.
    m_closeStop.cancel();
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock();
    const AsyncMutex::Guard guard = co_await std::move(lock);
    // A pass queued behind this one (a wake-up, an update, the retry of a failed read)
    // would run on after the host is gone: it finds the executor shut down instead.
    m_shutDown = true;
    m_retry.stop();
    saveState();
}

void EngineExecutor::loopEnded(QStringView loop, const std::exception* error)
{
    if (error)
        setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception, tag(loop),
                  exceptionMessage(*error));
    else
        setStatus(EngineExecutorStatus::Cancelled, EngineExecutorReason::Canceled, tag(loop),
                  QString());
}

QCoro::Task<void> EngineExecutor::wakePassAsync(CancellationToken cancel, qint32& taken)
{
    // However many signals arrived, one pass answers them all.
    while (m_processQueue->tryRead())
        ++taken;
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock(cancel);
    const AsyncMutex::Guard guard = co_await std::move(lock);
    if (m_shutDown)
        co_return;
    QCoro::Task<void> resolve = resolveUnansweredAsync();
    co_await std::move(resolve);
    QCoro::Task<void> confirm = confirmCompletionsAsync(cancel);
    co_await std::move(confirm);
    QCoro::Task<void> pass = safeProcessAsync(cancel);
    co_await std::move(pass);
}

QCoro::Task<void> EngineExecutor::applyOrdersAsync(CancellationToken cancel, qint32& taken)
{
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock(cancel);
    const AsyncMutex::Guard guard = co_await std::move(lock);
    if (m_shutDown)
        co_return;
    bool changed = false;
    while (std::optional<StockOrderUpdate> update = m_orderQueue->tryRead()) {
        ++taken;
        const auto it = m_ordersByBet.constFind(update->id);
        if (it == m_ordersByBet.cend())
            continue;
        const std::shared_ptr<EngineOrder> order = *it;
        if (order->update(*update))
            changed = true;
    }
    if (changed)
        saveState();
    QCoro::Task<void> confirm = confirmCompletionsAsync(cancel);
    co_await std::move(confirm);
    QCoro::Task<void> pass = safeProcessAsync(cancel);
    co_await std::move(pass);
}

namespace {

/// The frame of both executor loops: wait for an item, run `step` (which takes the
/// pending items and counts them in `taken`), give their units back whatever happens. A
/// cancellation or a failure ends the loop through `ended`; the queue is closed however the
/// loop ends.
template <typename T, typename Step, typename Ended>
QCoro::Task<void> runExecutorLoop(std::weak_ptr<EngineExecutor> self,
                                  std::shared_ptr<EngineQueue<T>> queue, CancellationToken cancel,
                                  std::shared_ptr<EngineActivity> keep, Step step, Ended ended)
{
    try {
        while (true) {
            QCoro::Task<bool> wait = queue->waitToRead(cancel);
            const bool more = co_await std::move(wait);
            if (!more)
                break;
            const std::shared_ptr<EngineExecutor> executor = self.lock();
            if (!executor)
                break;
            qint32 taken = 0;
            try {
                QCoro::Task<void> run = step(*executor, cancel, taken);
                co_await std::move(run);
            } catch (...) {
                queue->release(taken);
                throw;
            }
            queue->release(taken);
        }
    } catch (const OperationCanceledException&) {
        if (const std::shared_ptr<EngineExecutor> executor = self.lock())
            ended(*executor, nullptr);
    } catch (const std::exception& e) {
        if (const std::shared_ptr<EngineExecutor> executor = self.lock())
            ended(*executor, &e);
    }
    queue->close();
    keep.reset();
}

} // namespace

QCoro::Task<void> EngineExecutor::runProcessLoopAsync(std::weak_ptr<EngineExecutor> self,
                                                      QueuePtr<bool> queue,
                                                      CancellationToken cancel,
                                                      std::shared_ptr<EngineActivity> keep)
{
    return runExecutorLoop(
        std::move(self), std::move(queue), std::move(cancel), std::move(keep),
        [](EngineExecutor& x, CancellationToken token, qint32& taken) {
            return x.wakePassAsync(std::move(token), taken);
        },
        [](EngineExecutor& x, const std::exception* error) {
            x.loopEnded(kExecutorProcessLoop, error);
        });
}

QCoro::Task<void> EngineExecutor::processingOrderAsync(std::weak_ptr<EngineExecutor> self,
                                                       QueuePtr<StockOrderUpdate> queue,
                                                       CancellationToken cancel,
                                                       std::shared_ptr<EngineActivity> keep)
{
    return runExecutorLoop(
        std::move(self), std::move(queue), std::move(cancel), std::move(keep),
        [](EngineExecutor& x, CancellationToken token, qint32& taken) {
            return x.applyOrdersAsync(std::move(token), taken);
        },
        [](EngineExecutor& x, const std::exception* error) {
            x.loopEnded(kExecutorOrderLoop, error);
        });
}

} // namespace vexlane
