#include "engine/executors/EngineExecutor.h"

#include <algorithm>

#include "base/Error.h"
#include "base/async/Async.h"
#include "engine/journal/IEngineJournal.h"
#include "engine/journal/IEngineNotifier.h"
#include "engine/orders/EngineOrder.h"
#include "engine/orders/EngineOrderStatusExtensions.h"
#include "engine/runtime/EngineActivity.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"
#include "engine/storage/StoredState.h"
#include "engine/workers/EngineWorker.h"
#include "stock/StockCancelReading.h"

namespace vexlane {

namespace {

constexpr QStringView kExecutorProcessLoop = u"RunProcessLoopAsync";
constexpr QStringView kExecutorOrderLoop = u"ProcessingOrderAsync";

/// The first and the longest wait before a failed read of the exchange is asked again.
constexpr qint64 kFirstRetryMs = 1'000;
constexpr qint64 kLongestRetryMs = 30'000;

/// How long one closing cancel may take before it counts as failed.
constexpr qint64 kCloseCancelMs = 10'000;
/// How often a closing cancel is tried while the order still works.
constexpr int kCloseCancelTries = 5;
/// How long the read back of a cancel whose answer was lost may take: the cancel's own
/// time may be what ended its wait.
constexpr qint64 kCancelReadBackMs = 10'000;

/// `value` as text; empty when absent.
QString textOf(const std::optional<Decimal>& value)
{
    return value ? value->toString() : QString();
}

/// What of `order`, reconciled with its read `found`, was cancelled over its life: the
/// venue's figure where it gives one, else what did not match of an order no longer live.
void takeCancelledSize(EngineOrder& order, const StockOrder& found)
{
    if (found.closed)
        order.sizeCancelled = found.closed;
    else if (!EngineOrderStatusExtensions::isLive(order.status))
        order.sizeCancelled = order.size - order.sizeMatched.value_or(Decimal());
}

/// Stores `venueOrderId` on the row of `order` before the order goes out; a failure is
/// kept in `unsent` (and thrown, so that nothing is sent).
QCoro::Task<void> storeVenueId(std::shared_ptr<EngineOrder> order, IEngineStore* store,
                               std::shared_ptr<std::optional<QString>> unsent, QString venueOrderId)
{
    order->venueOrderId = std::move(venueOrderId);
    try {
        QCoro::Task<void> save =
            store->saveOrderAsync(StorageMapping::toStored(*order), CancellationToken::none());
        co_await std::move(save);
    } catch (const std::exception& e) {
        *unsent = exceptionMessage(e);
        throw;
    }
}

std::optional<QString> presentText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

/// Sent, and never answered: the row of the intent, without a bet id.
bool unanswered(const EngineOrder& order)
{
    return order.betId().isEmpty() && order.status == EngineOrderStatus::Pending;
}

} // namespace

// ---- making and naming ----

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

// ---- orders ----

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

// ---- status and reopen ----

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
    recordReopened();
    saveState();
}

void EngineExecutor::recordReopened()
{
    const Decimal now = m_fill.totals().sizeMatched.value_or(Decimal());
    const Decimal takenBack = *m_reopenedFrom > now ? *m_reopenedFrom - now : Decimal();
    m_reopenedFrom.reset();
    m_context.journal->recordReopened(*this, takenBack);
    m_context.logger.warn(u"{Tag} works again: the exchange took back {Size} matched",
                          tag(u"Reopen"), takenBack);
}

void EngineExecutor::changeStatus(EngineExecutorStatus status, EngineExecutorReason reason,
                                  const QString& tag, const QString& error)
{
    // A reopen not journalled yet (its orders not aligned: a stop, or a failure while they
    // are) is said before the status that ends its work, never lost with it.
    if (m_reopenedFrom && status != EngineExecutorStatus::Active)
        recordReopened();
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

// ---- start, wake, halt, the stored state and the ledger ----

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
    saveStoredState(
        m_context.logger,
        [this](StoreFailureHandler onFailure) {
            m_context.store->saveExecutor(StorageMapping::toStored(*this), std::move(onFailure));
        },
        u"{Tag} executor could not be stored", tag(u"SaveState"));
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

// ---- passes and loops ----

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

// ---- restore, settle and reconcile ----

void EngineExecutor::restoreOrders(QList<StoredOrder> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StoredOrder& a, const StoredOrder& b) { return a.id < b.id; });
    // Built again from the rows on every call: a call that could not read the exchange
    // leaves nothing behind for the next one.
    m_orders.clear();
    m_ordersByBet.clear();
    m_currentOrder.reset();
    m_unanswered = false;
    for (const StoredOrder& row : rows)
        m_orders.push_back(EngineOrder::restore(*this, row));
}

QCoro::Task<void> EngineExecutor::settleAsync(CancellationToken cancel, bool unfollowed)
{
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    std::shared_ptr<EngineOrder> working;
    {
        // The reads back run under the gate too: an engine stop waits for them.
        QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock(cancel);
        const AsyncMutex::Guard guard = co_await std::move(lock);
        if (m_shutDown)
            co_return;
        QCoro::Task<QList<StoredOrder>> load = m_context.store->loadOrdersAsync(m_id, cancel);
        restoreOrders(co_await std::move(load));
        for (const std::shared_ptr<EngineOrder>& order : std::vector(m_orders)) {
            if (!unanswered(*order))
                continue;
            QCoro::Task<void> look = lookAgainAsync(order, cancel);
            co_await std::move(look);
        }
        for (const std::shared_ptr<EngineOrder>& order : m_orders)
            if (!order->betId().isEmpty() && EngineOrderStatusExtensions::isLive(order->status))
                working = order;
        m_currentOrder = working;
        if (!working)
            co_return;
        m_context.logger.warn(u"{Tag} bet={BetId} of a finished executor may still be working "
                              u"at the exchange",
                              tag(u"SettleAsync"), working->betId());
        QCoro::Task<bool> before = readBackAsync(working, false, cancel);
        if (co_await std::move(before))
            co_return;
        // Shown working (or unreadable): never left so, the size remaining counts as open.
        if (!working->sizeRemaining || *working->sizeRemaining <= Decimal())
            working->sizeRemaining = working->size;
    }
    QCoro::Task<void> close = closeOrderAsync(cancel, unfollowed);
    co_await std::move(close);
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock(cancel);
    const AsyncMutex::Guard guard = co_await std::move(lock);
    if (m_shutDown)
        co_return;
    QCoro::Task<bool> after = readBackAsync(working, true, cancel);
    co_await std::move(after);
}

QCoro::Task<void> EngineExecutor::lookAgainAsync(std::shared_ptr<EngineOrder> order,
                                                 CancellationToken cancel)
{
    const QString settleTag = tag(u"SettleAsync");
    EngineOrderApi::Found found;
    bool never = false;
    try {
        QCoro::Task<EngineOrderApi::Found> find =
            m_context.orderApi.findPlacedAsync(*order, knownBetIds(), cancel);
        found = co_await std::move(find);
        if (!found.order && found.candidates == 0) {
            QCoro::Task<bool> look =
                m_context.orderApi.neverPlacedAsync(*order, knownBetIds(), cancel);
            never = co_await std::move(look);
        }
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        m_context.logger.warn(e,
                              u"{Tag} the exchange could not be read: order {OrderId} is "
                              u"looked for again",
                              settleTag, order->id);
        co_return;
    }
    if (found.order) {
        QCoro::Task<void> create = order->create(*found.order);
        co_await std::move(create);
        m_context.logger.info(u"{Tag} order bet={BetId} adopted", settleTag, order->betId());
        co_return;
    }
    if (!never) {
        m_context.logger.warn(u"{Tag} placement outcome unknown: order {OrderId} is looked for "
                              u"again at the next start",
                              settleTag, order->id);
        co_return;
    }
    // Neither among the market's orders nor among the fills since it was sent.
    order->status = EngineOrderStatus::Rejected;
    order->error = QStringLiteral("never placed at the exchange");
    order->saveState();
    m_context.logger.info(u"{Tag} order {OrderId} was never placed at the exchange", settleTag,
                          order->id);
}

QCoro::Task<bool> EngineExecutor::readBackAsync(std::shared_ptr<EngineOrder> order, bool cancelSent,
                                                CancellationToken cancel)
{
    const QString readTag = tag(u"SettleAsync");
    QCoro::Task<std::optional<StockOrderPtr>> read =
        tryReadAsync(order->betId(), QStringLiteral("SettleAsync"), cancel);
    const std::optional<StockOrderPtr> answer = co_await std::move(read);
    // Not an answer: the order is still the executor's, to be read again.
    if (!answer)
        co_return false;
    const StockOrderPtr& found = *answer;
    if (!found) {
        storeGone(*order, cancelSent, readTag);
        co_return true;
    }
    order->reconcile(*found);
    const bool closed = !EngineOrderStatusExtensions::isLive(order->status) ||
                        !order->sizeRemaining || *order->sizeRemaining <= Decimal();
    if (closed) {
        takeCancelledSize(*order, *found);
        order->saveState();
        m_context.logger.info(u"{Tag} bet={BetId} closed at the exchange: {Status}", readTag,
                              order->betId(), enumNames(order->status).toString(order->status));
    }
    co_return closed;
}

QCoro::Task<std::optional<StockOrderPtr>>
EngineExecutor::tryReadAsync(QString betId, QString operation, CancellationToken cancel)
{
    try {
        QCoro::Task<StockOrderPtr> read = m_context.orderApi.readAsync(betId, cancel);
        StockOrderPtr found = co_await std::move(read);
        co_return found;
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        m_context.logger.warn(e, u"{Tag} bet={BetId} could not be read", tag(operation), betId);
    }
    co_return std::nullopt;
}

void EngineExecutor::storeGone(EngineOrder& order, bool cancelSent, const QString& logTag)
{
    // Closed as cancelled, what it matched kept. Gone before any cancel was sent, how is not
    // known, and the row says so.
    order.status = EngineOrderStatus::Cancelled;
    order.sizeRemaining = Decimal();
    if (!cancelSent && !order.error)
        order.error = QStringLiteral("no longer at the exchange");
    order.saveState();
    m_context.logger.info(u"{Tag} bet={BetId} is no longer at the exchange: closed", logTag,
                          order.betId());
}

QCoro::Task<void> EngineExecutor::reconcileAsync(CancellationToken cancel)
{
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    if (isFinal(m_status)) {
        // Finished, but its worker was not: the worker's close never ran, or did not get
        // its cancel through. What the order does at the exchange is read back, and what
        // still works there is cancelled, before the worker goes on.
        QCoro::Task<void> settle = settleAsync(cancel);
        co_await std::move(settle);
        co_return;
    }
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock(cancel);
    const AsyncMutex::Guard guard = co_await std::move(lock);
    if (m_shutDown)
        co_return;
    const QString reconcileTag = tag(u"ReconcileAsync");
    QCoro::Task<QList<StoredOrder>> load = m_context.store->loadOrdersAsync(m_id, cancel);
    QList<StoredOrder> rows = co_await std::move(load);
    if (rows.isEmpty())
        co_return;
    restoreOrders(std::move(rows));
    // Updates posted before the loops run (a withdrawal told while the worker did not listen
    // yet) count from the rows on, before the exchange is read.
    qint32 posted = 0;
    while (std::optional<StockOrderUpdate> update = m_orderQueue->tryRead()) {
        ++posted;
        if (const auto it = m_ordersByBet.constFind(update->id); it != m_ordersByBet.cend())
            (*it)->update(*update);
    }
    m_orderQueue->release(posted);
    std::vector<std::shared_ptr<EngineOrder>> open;
    std::vector<std::shared_ptr<EngineOrder>> unknown;
    for (const std::shared_ptr<EngineOrder>& order : m_orders) {
        if (order->status != EngineOrderStatus::Rejected)
            m_currentOrder = order;
        if (order->betId().isEmpty()) {
            // Recorded before it was sent, and never answered: it may stand.
            if (order->status != EngineOrderStatus::Rejected)
                unknown.push_back(order);
        } else if (!EngineOrderStatusExtensions::isFinished(order->status)) {
            open.push_back(order);
        }
    }
    m_fill.setTotals(EngineExecutorFill::Progress{ledgerAvgPrice(), ledgerSize()});
    // A failed read of the exchange is thrown: the rows stay as they are for the next try.
    for (const std::shared_ptr<EngineOrder>& order : unknown) {
        QCoro::Task<EngineOrderApi::Found> find =
            m_context.orderApi.findPlacedAsync(*order, knownBetIds(), cancel);
        const EngineOrderApi::Found found = co_await std::move(find);
        if (!found.order) {
            // The row stays as it is: the start after the worker finished looks again.
            m_context.logger.warn(
                u"{Tag} placement outcome unknown: check the exchange for an open order",
                reconcileTag);
            const QString failure =
                found.candidates > 1
                    ? QString::number(found.candidates) +
                          QStringLiteral(" orders of the exchange could be it: none adopted")
                    : QStringLiteral("placement outcome unknown");
            setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception, reconcileTag,
                      failure);
            co_return;
        }
        QCoro::Task<void> create = order->create(*found.order);
        co_await std::move(create);
        m_context.logger.info(u"{Tag} order bet={BetId} adopted", reconcileTag, order->betId());
    }
    if (open.empty()) {
        saveState();
        co_return;
    }
    QStringList betIds;
    for (const std::shared_ptr<EngineOrder>& order : open)
        if (!betIds.contains(order->betId()))
            betIds.append(order->betId());
    QCoro::Task<QHash<QString, StockOrderPtr>> read =
        m_context.orderApi.currentOrdersAsync(betIds, cancel);
    const QHash<QString, StockOrderPtr> current = co_await std::move(read);
    for (const std::shared_ptr<EngineOrder>& order : open) {
        const auto it = current.constFind(order->betId());
        if (it == current.cend()) {
            // The exchange says it has no such order: it works no more, and the close that
            // follows sends no cancel for it.
            storeGone(*order, false, reconcileTag);
            setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::BetNotFound, reconcileTag,
                      QStringLiteral("bet=") + order->betId());
            co_return;
        }
        order->reconcile(**it);
    }
    saveState();
}

QCoro::Task<void> EngineExecutor::catchUpAsync(CancellationToken cancel)
{
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock(cancel);
    const AsyncMutex::Guard guard = co_await std::move(lock);
    const std::shared_ptr<EngineOrder> order = m_currentOrder;
    if (m_shutDown || isFinal(m_status) || !order || order->betId().isEmpty() ||
        !EngineOrderStatusExtensions::isLive(order->status))
        co_return;
    QCoro::Task<std::optional<StockOrderPtr>> read =
        tryReadAsync(order->betId(), QStringLiteral("CatchUpAsync"), cancel);
    const std::optional<StockOrderPtr> found = co_await std::move(read);
    if (m_shutDown || !found || !*found || (*found)->id.isEmpty())
        co_return;
    // Booked, the totals follow: the next pass acts on them.
    if (order->learn(**found)) {
        saveState();
        wake();
    }
}

// ---- placing and an unanswered placement ----

QCoro::Task<bool> EngineExecutor::placeAsync(std::shared_ptr<EngineOrder> order,
                                             CancellationToken cancel)
{
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    const QString placeTag = tag(u"PlaceAsync");
    if (!order->betId().isEmpty())
        throw InvalidOperationException(placeTag + QStringLiteral(" bet=") + order->betId() +
                                        QStringLiteral(" is already on the exchange"));
    m_context.journal->recordOrder(*this, *order, EngineOrderStatus::Placing);
    if (cancel.isCancellationRequested()) {
        // Nothing was sent: a later pass may place it.
        setStatus(EngineExecutorStatus::Cancelled, EngineExecutorReason::Canceled, placeTag,
                  QString());
        co_return false;
    }
    try {
        // Intent before action: an order the store cannot record is not sent, and one
        // that is recorded is found again by a restart, whatever happens to its answer.
        QCoro::Task<void> intent = order->recordIntent();
        co_await std::move(intent);
    } catch (const std::exception& e) {
        const QString failure = exceptionMessage(e);
        m_context.notifier->orderRejected(*this, *order, failure);
        setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception, placeTag, failure);
        co_return false;
    }
    bool refused = false;
    bool canceled = false;
    QString failure;
    const auto unsent = std::make_shared<std::optional<QString>>();
    IEngineStore* const store = m_context.store;
    try {
        // Once sent, the placement runs to its answer (bounded by the transport's own
        // time-out): cancelling it would leave an order at the exchange the engine does not
        // know of, and a later pass would place a second one.
        QCoro::Task<StockOrderPtr> place = m_context.orderApi.placeAsync(
            *order, CancellationToken::none(), [order, store, unsent](QString venueOrderId) {
                return storeVenueId(order, store, unsent, std::move(venueOrderId));
            });
        const StockOrderPtr answer = co_await std::move(place);
        if (!answer)
            throw InvalidOperationException(placeTag + QStringLiteral(" no answer"));
        if (answer->errorCode == StockOrder::kUnknownError) {
            // A lost answer, not a refusal: the order may stand.
            failure = answer->error.isEmpty() ? answer->errorCode : answer->error;
        } else if (!answer->error.isEmpty() || answer->id.isEmpty()) {
            refused = true;
            const std::optional<QString> code = presentText(answer->errorCode);
            const std::optional<QString> text =
                answer->error.isEmpty() ? code : std::optional<QString>(answer->error);
            QCoro::Task<void> reject = order->reject(text, code);
            co_await std::move(reject);
            const QString error = order->error.value_or(QString());
            m_context.notifier->orderRejected(*this, *order,
                                              order->error.value_or(QStringLiteral("rejected")));
            setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::PlaceError, placeTag,
                      error);
            co_return false;
        } else {
            QCoro::Task<void> create = order->create(*answer);
            co_await std::move(create);
            QCoro::Task<void> confirm = confirmCompletionsAsync(CancellationToken::none());
            co_await std::move(confirm);
            placed(*order, placeTag);
            co_return true;
        }
    } catch (const OperationCanceledException& e) {
        canceled = true;
        failure = exceptionMessage(e);
    } catch (const std::exception& e) {
        failure = exceptionMessage(e);
    }
    if (*unsent) {
        // The venue's id of the order could not be stored: nothing was sent.
        m_context.notifier->orderRejected(*this, *order, **unsent);
        changeStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception, placeTag,
                     **unsent);
        co_return false;
    }
    // A refusal that could not be recorded, or an answer taken but not recorded, is known:
    // it fails the executor, and the close cancels an order that works.
    if (!refused && order->betId().isEmpty()) {
        QCoro::Task<bool> recover = recoverAsync(order, placeTag);
        if (co_await std::move(recover))
            co_return !order->betId().isEmpty();
    }
    if (!canceled)
        m_context.notifier->orderRejected(*this, *order, failure);
    // Final whatever else holds: placing the size again could open a second real order.
    if (!isFinal(m_status))
        changeStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception, placeTag,
                     failure);
    co_return false;
}

void EngineExecutor::placed(EngineOrder& order, const QString& placeTag)
{
    wakeWorker();
    wake();
    m_context.logger.info(u"{Tag} {Status} bet={BetId} price={Price} matched={Matched}", placeTag,
                          order.status, order.betId(), textOf(order.avgPriceMatched),
                          textOf(order.sizeMatched));
    m_context.notifier->orderPlaced(*this, order);
}

QCoro::Task<bool> EngineExecutor::recoverAsync(std::shared_ptr<EngineOrder> order, QString placeTag)
{
    if (!m_unanswered)
        m_context.logger.warn(
            u"{Tag} placement outcome unknown: check the exchange for an open order", placeTag);
    // Whatever comes of it, this order is the one being worked: nothing places again.
    m_currentOrder = order;
    EngineOrderApi::Found found;
    try {
        QCoro::Task<EngineOrderApi::Found> find =
            m_context.orderApi.findPlacedAsync(*order, knownBetIds(), CancellationToken::none());
        found = co_await std::move(find);
    } catch (const std::exception& e) {
        // Not an answer: the order may stand. It is looked for again, nothing is placed.
        m_context.logger.warn(e,
                              u"{Tag} the exchange could not be read: order {OrderId} is "
                              u"looked for again",
                              placeTag, order->id);
        m_unanswered = true;
        retryLater();
        co_return true;
    }
    m_unanswered = false;
    if (!found.order) {
        if (found.candidates > 1)
            m_context.logger.warn(u"{Tag} {Count} orders of the exchange could be order "
                                  u"{OrderId}: none adopted",
                                  placeTag, qint64(found.candidates), order->id);
        co_return false;
    }
    try {
        QCoro::Task<void> create = order->create(*found.order);
        co_await std::move(create);
    } catch (const std::exception& e) {
        m_context.logger.error(e, u"{Tag} order bet={BetId} could not be adopted", placeTag,
                               found.order->id);
        co_return false;
    }
    m_retryMs = 0;
    m_context.logger.info(u"{Tag} order bet={BetId} adopted", placeTag, order->betId());
    placed(*order, placeTag);
    co_return true;
}

QCoro::Task<void> EngineExecutor::resolveUnansweredAsync()
{
    const std::shared_ptr<EngineOrder> order = m_currentOrder;
    if (!m_unanswered || !order || !order->betId().isEmpty() || isFinal(m_status)) {
        m_unanswered = false;
        co_return;
    }
    const QString placeTag = tag(u"PlaceAsync");
    QCoro::Task<bool> recover = recoverAsync(order, placeTag);
    if (co_await std::move(recover))
        co_return;
    const QString failure = QStringLiteral("placement outcome unknown");
    m_context.notifier->orderRejected(*this, *order, failure);
    setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception, placeTag, failure);
}

void EngineExecutor::retryLater()
{
    if (m_retry.isActive())
        return;
    m_retryMs = m_retryMs <= 0 ? kFirstRetryMs : std::min(m_retryMs * 2, kLongestRetryMs);
    const std::weak_ptr<EngineExecutor> weak = weak_from_this();
    m_retry.start(m_retryMs, [weak] {
        if (const std::shared_ptr<EngineExecutor> executor = weak.lock())
            executor->wake();
    });
}

QSet<QString> EngineExecutor::knownBetIds() const
{
    QSet<QString> known;
    for (auto it = m_ordersByBet.cbegin(); it != m_ordersByBet.cend(); ++it)
        known.insert(it.key());
    return known;
}

// ---- completions the exchange tells short of their fills ----

QCoro::Task<void> EngineExecutor::confirmCompletionsAsync(CancellationToken cancel)
{
    for (const std::shared_ptr<EngineOrder>& order : std::vector(m_orders)) {
        if (!order->completionUnconfirmed() || order->betId().isEmpty())
            continue;
        QCoro::Task<std::optional<StockOrderPtr>> read =
            tryReadAsync(order->betId(), QStringLiteral("ConfirmCompletion"), cancel);
        const std::optional<StockOrderPtr> found = co_await std::move(read);
        if (!found) {
            // Asked again with the next update of the order, or after a wait when none
            // comes.
            retryLater();
            continue;
        }
        order->confirmCompletion(found->get());
    }
}

// ---- cancels ----

QCoro::Task<bool> EngineExecutor::cancelAsync(std::shared_ptr<EngineOrder> order,
                                              CancellationToken cancel)
{
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    const QString cancelTag = tag(u"CancelAsync");
    if (order->betId().isEmpty())
        throw InvalidOperationException(cancelTag + QStringLiteral(" order ") +
                                        QString::number(order->id) +
                                        QStringLiteral(" is not on the exchange"));
    m_context.journal->recordOrder(*this, *order, EngineOrderStatus::Canceling);
    try {
        const std::shared_ptr<IStock> stock = m_context.orderApi.stock();
        QCoro::Task<StockOrderPtr> call = stock->cancelOrderAsync(order->betId(), cancel);
        const StockOrderPtr answer = co_await std::move(call);
        const StockCancelReading reading = StockCancelReading::of(answer);
        const QString said = reading.text.isEmpty() ? QStringLiteral("no answer") : reading.text;
        if (reading.refused()) {
            // Not taken: the order still works.
            order->rejectCancel(said);
            m_context.logger.warn(u"{Tag} bet={BetId} cancel failed: {Error}", cancelTag,
                                  order->betId(), said);
            co_return false;
        }
        if (reading.unconfirmed()) {
            // The answer was lost: the exchange may have carried the cancel out. The order is
            // read back; while it still works (or cannot be read) it stays the executor's.
            m_context.journal->recordOrder(*this, *order, EngineOrderStatus::CancelUnconfirmed);
            m_context.logger.warn(u"{Tag} bet={BetId} cancel not confirmed: {Error}", cancelTag,
                                  order->betId(), said);
            // The read has a time of its own: the cancel's may be what ended its wait.
            CancellationSource readTime = CancellationSource::createLinked(m_closeStop.token());
            readTime.cancelAfter(kCancelReadBackMs, m_context.runtime.clock());
            bool ended = false;
            try {
                QCoro::Task<bool> back = readBackAsync(order, true, readTime.token());
                ended = co_await std::move(back);
            } catch (const OperationCanceledException&) {
                m_context.logger.warn(u"{Tag} bet={BetId} could not be read in time", cancelTag,
                                      order->betId());
            }
            if (!ended)
                co_return false;
        } else if (answer->closed && *answer->closed > Decimal()) {
            // The order no longer works, so nothing of it rests, and what the cancel took was
            // cancelled: stored so now, as the worker that would apply the stream's report may
            // have stopped. What had matched is what the answer counts, where it says: a
            // booking it no longer counts is taken back.
            order->follow(*answer, u"CancelAsync");
            order->sizeCancelled = answer->closed;
            order->sizeRemaining = Decimal();
            order->status = EngineOrderStatus::Cancelled;
        } else {
            // The cancel took nothing (the order had already left the book) or the venue did
            // not say what it took: how much of the order was cancelled over its life, and
            // how much had matched, only the order itself tells.
            QCoro::Task<bool> split = readSplitAsync(order, cancel);
            if (co_await std::move(split)) {
                // The order itself says it still works: the cancel did not take.
                m_context.logger.warn(u"{Tag} bet={BetId} still works at the exchange after its "
                                      u"cancel",
                                      cancelTag, order->betId());
                m_context.journal->recordOrder(*this, *order, EngineOrderStatus::CancelRejected);
                co_return false;
            }
        }
        order->saveState();
        // The totals may have followed the answer while the status stays (a finished
        // executor's close).
        saveState();
        setStatus(EngineExecutorStatus::Cancelled, EngineExecutorReason::Canceled, cancelTag,
                  QStringLiteral("bet=") + order->betId() + QStringLiteral(" cancelled=") +
                      textOf(order->sizeCancelled));
        co_return true;
    } catch (const OperationCanceledException&) {
        // Said whatever the status: a finished executor's order may still be working.
        m_context.logger.warn(u"{Tag} bet={BetId} cancel not answered in time", cancelTag,
                              order->betId());
        // Sent, and its answer never came: the exchange may have carried it out.
        m_context.journal->recordOrder(*this, *order, EngineOrderStatus::CancelUnconfirmed);
        setStatus(EngineExecutorStatus::Cancelled, EngineExecutorReason::Canceled, cancelTag,
                  QString());
    } catch (const std::exception& e) {
        m_context.logger.warn(e, u"{Tag} bet={BetId} cancel failed", cancelTag, order->betId());
        m_context.journal->recordOrder(*this, *order, EngineOrderStatus::CancelRejected);
        setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception, cancelTag,
                  exceptionMessage(e));
    }
    co_return false;
}

QCoro::Task<bool> EngineExecutor::readSplitAsync(std::shared_ptr<EngineOrder> order,
                                                 CancellationToken cancel)
{
    const QString cancelTag = tag(u"CancelAsync");
    order->sizeCancelled.reset();
    StockOrderPtr found;
    try {
        QCoro::Task<StockOrderPtr> read = m_context.orderApi.readAsync(order->betId(), cancel);
        found = co_await std::move(read);
    } catch (const OperationCanceledException&) {
        m_context.logger.warn(u"{Tag} bet={BetId} cancelled: what it took is not known", cancelTag,
                              order->betId());
        co_return false;
    } catch (const std::exception& e) {
        m_context.logger.warn(e, u"{Tag} bet={BetId} cancelled: what it took is not known",
                              cancelTag, order->betId());
        co_return false;
    }
    if (!found) {
        m_context.logger.warn(u"{Tag} bet={BetId} cancelled: what it took is not known", cancelTag,
                              order->betId());
        co_return false;
    }
    order->reconcile(*found);
    if (closing(order))
        co_return true;
    takeCancelledSize(*order, *found);
    co_return false;
}

// ---- close ----

bool EngineExecutor::closing(const std::shared_ptr<EngineOrder>& order)
{
    return order && !order->betId().isEmpty() &&
           EngineOrderStatusExtensions::isLive(order->status) && order->sizeRemaining &&
           *order->sizeRemaining > Decimal();
}

QCoro::Task<void> EngineExecutor::closeAsync(CancellationToken cancel)
{
    QCoro::Task<void> close = closeOrderAsync(std::move(cancel), false);
    co_await std::move(close);
}

QCoro::Task<void> EngineExecutor::closeOrderAsync(CancellationToken cancel, bool unfollowed)
{
    // Whatever the status: a failed or finished executor may still have an order working.
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    const QString closeTag = tag(u"CloseAsync");
    std::shared_ptr<EngineOrder> current;
    // A cancel that fails is tried again, after a longer wait each time, while the order
    // still works. The gate is free between tries, so that the order's updates are applied
    // meanwhile (an order the stream says has ended is not cancelled again); the stop of
    // the worker or of the engine ends the waits.
    qint64 waitMs = kFirstRetryMs;
    for (int attempt = 1;; ++attempt) {
        {
            AsyncMutex::Guard guard;
            try {
                QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock(cancel);
                guard = co_await std::move(lock);
            } catch (const OperationCanceledException&) {
                // Stopped before the first try: nothing was sent.
                if (attempt == 1)
                    throw;
                break;
            }
            if (m_shutDown)
                break;
            if (attempt == 1)
                current = m_currentOrder;
            // The order of an executor that completed because it matched in full works again
            // only because the exchange took back a match of it: its task takes the order up
            // again once it has ended (the host reopens it), so nothing is cancelled here,
            // unless the host follows that task no more.
            if (!closing(current) || (!unfollowed && m_status == EngineExecutorStatus::Completed &&
                                      m_reason == EngineExecutorReason::Completed))
                co_return;
            CancellationSource timeout;
            timeout.cancelAfter(kCloseCancelMs, m_context.runtime.clock());
            QCoro::Task<bool> call = cancelAsync(current, timeout.token());
            if (co_await std::move(call))
                co_return;
            if (attempt >= kCloseCancelTries || m_closeStop.isCancellationRequested())
                break;
            m_context.logger.warn(u"{Tag} bet={BetId} cancel tried {Attempt} times: again in "
                                  u"{Wait} ms",
                                  closeTag, current->betId(), qint64(attempt), waitMs);
        }
        try {
            const CancellationSource stop =
                CancellationSource::createLinked(cancel, m_closeStop.token());
            QCoro::Task<void> wait = delay(waitMs, stop.token(), m_context.runtime.clock());
            co_await std::move(wait);
        } catch (const OperationCanceledException&) {
            break;
        }
        waitMs = std::min(waitMs * 2, kLongestRetryMs);
    }
    if (closing(current))
        m_context.logger.error(u"{Tag} bet={BetId} may still be working at the exchange", closeTag,
                               current->betId());
}

} // namespace vexlane
