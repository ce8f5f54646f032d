#include "engine/executors/EngineExecutor.h"

#include <algorithm>

#include "base/Error.h"
#include "base/async/Async.h"
#include "engine/EngineFailureLog.h"
#include "engine/journal/IEngineJournal.h"
#include "engine/journal/IEngineNotifier.h"
#include "engine/orders/EngineOrder.h"
#include "engine/orders/EngineOrderStatusExtensions.h"
#include "engine/runtime/EngineActivity.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

namespace {

constexpr QStringView kProcessLoop = u"RunProcessLoopAsync";
constexpr QStringView kOrderLoop = u"ProcessingOrderAsync";
/// How long one closing cancel may take before it counts as failed.
constexpr qint64 kCloseCancelMs = 10'000;
/// How often a closing cancel is tried while the order still works.
constexpr int kCloseCancelTries = 5;
/// The first and the longest wait before a failed read of the exchange is asked again.
constexpr qint64 kFirstRetryMs = 1'000;
constexpr qint64 kLongestRetryMs = 30'000;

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

QString textOf(const std::optional<Decimal>& value)
{
    return value ? value->toString() : QString();
}

std::optional<QString> presentText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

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

void EngineExecutor::changeStatus(EngineExecutorStatus status, EngineExecutorReason reason,
                                  const QString& tag, const QString& error)
{
    m_status = status;
    m_reason = reason;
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
    detach(runProcessLoopAsync(self, m_processQueue, token, m_activityOwner), tag(kProcessLoop),
           m_context.logger);
    detach(processingOrderAsync(self, m_orderQueue, token, m_activityOwner), tag(kOrderLoop),
           m_context.logger);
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

QCoro::Task<void> EngineExecutor::confirmCompletionsAsync(CancellationToken cancel)
{
    for (const std::shared_ptr<EngineOrder>& order : std::vector(m_orders)) {
        if (!order->completionUnconfirmed() || order->betId().isEmpty())
            continue;
        QHash<QString, StockOrderPtr> current;
        try {
            QCoro::Task<QHash<QString, StockOrderPtr>> read =
                m_context.orderApi.currentOrdersAsync({order->betId()}, cancel);
            current = co_await std::move(read);
        } catch (const OperationCanceledException&) {
            throw;
        } catch (const std::exception& e) {
            // Asked again with the next update of the order, or after a wait when none
            // comes.
            m_context.logger.warn(e, u"{Tag} bet={BetId} could not be read",
                                  tag(u"ConfirmCompletion"), order->betId());
            retryLater();
            continue;
        }
        const StockOrderPtr found = current.value(order->betId());
        order->confirmCompletion(found.get());
    }
}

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
        if (answer && !answer->error.isEmpty()) {
            order->rejectCancel(answer->error);
            m_context.logger.warn(u"{Tag} bet={BetId} cancel failed: {Error}", cancelTag,
                                  order->betId(), answer->error);
            co_return false;
        }
        order->sizeCancelled = answer ? answer->closed : std::nullopt;
        order->saveState();
        setStatus(EngineExecutorStatus::Cancelled, EngineExecutorReason::Canceled, cancelTag,
                  QStringLiteral("bet=") + order->betId() + QStringLiteral(" cancelled=") +
                      textOf(order->sizeCancelled));
        co_return true;
    } catch (const OperationCanceledException&) {
        // Said whatever the status: a finished executor's order may still be working.
        m_context.logger.warn(u"{Tag} bet={BetId} cancel not answered in time", cancelTag,
                              order->betId());
        m_context.journal->recordOrder(*this, *order, EngineOrderStatus::CancelRejected);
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

QCoro::Task<void> EngineExecutor::closeAsync(CancellationToken cancel)
{
    // Whatever the status: a failed or finished executor may still have an order working.
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock(cancel);
    const AsyncMutex::Guard guard = co_await std::move(lock);
    if (m_shutDown)
        co_return;
    const std::shared_ptr<EngineOrder> current = m_currentOrder;
    const auto working = [&current] {
        return current && !current->betId().isEmpty() &&
               EngineOrderStatusExtensions::isLive(current->status) && current->sizeRemaining &&
               *current->sizeRemaining > Decimal();
    };
    // A cancel that fails is tried again, after a longer wait each time, while the order
    // still works; the stop of the engine ends the waits.
    qint64 waitMs = kFirstRetryMs;
    for (int attempt = 1; working(); ++attempt) {
        CancellationSource timeout;
        timeout.cancelAfter(kCloseCancelMs, m_context.runtime.clock());
        QCoro::Task<bool> call = cancelAsync(current, timeout.token());
        if (co_await std::move(call) || attempt >= kCloseCancelTries)
            break;
        m_context.logger.warn(u"{Tag} bet={BetId} cancel tried {Attempt} times: again in {Wait} ms",
                              tag(u"CloseAsync"), current->betId(), qint64(attempt), waitMs);
        try {
            QCoro::Task<void> wait = delay(waitMs, cancel, m_context.runtime.clock());
            co_await std::move(wait);
        } catch (const OperationCanceledException&) {
            break;
        }
        waitMs = std::min(waitMs * 2, kLongestRetryMs);
    }
    if (working())
        m_context.logger.error(u"{Tag} bet={BetId} may still be working at the exchange",
                               tag(u"CloseAsync"), current->betId());
}

QCoro::Task<void> EngineExecutor::settleAsync(CancellationToken cancel)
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
        QList<StoredOrder> rows = co_await std::move(load);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const StoredOrder& a, const StoredOrder& b) { return a.id < b.id; });
        m_orders.clear();
        m_ordersByBet.clear();
        m_currentOrder.reset();
        for (const StoredOrder& row : rows) {
            std::shared_ptr<EngineOrder> order = EngineOrder::restore(*this, row);
            m_orders.push_back(order);
            if (!order->betId().isEmpty() && EngineOrderStatusExtensions::isLive(order->status))
                working = std::move(order);
        }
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
    QCoro::Task<void> close = closeAsync(cancel);
    co_await std::move(close);
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock(cancel);
    const AsyncMutex::Guard guard = co_await std::move(lock);
    if (m_shutDown)
        co_return;
    QCoro::Task<bool> after = readBackAsync(working, true, cancel);
    co_await std::move(after);
}

QCoro::Task<bool> EngineExecutor::readBackAsync(std::shared_ptr<EngineOrder> order, bool cancelSent,
                                                CancellationToken cancel)
{
    const QString readTag = tag(u"SettleAsync");
    QHash<QString, StockOrderPtr> current;
    try {
        QCoro::Task<QHash<QString, StockOrderPtr>> read =
            m_context.orderApi.currentOrdersAsync({order->betId()}, cancel);
        current = co_await std::move(read);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        m_context.logger.warn(e, u"{Tag} bet={BetId} could not be read", readTag, order->betId());
        co_return false;
    }
    const StockOrderPtr found = current.value(order->betId());
    if (!found) {
        // Gone: closed as cancelled, what it matched kept. Gone before any cancel was sent,
        // how is not known, and the row says so.
        order->status = EngineOrderStatus::Cancelled;
        order->sizeRemaining = Decimal();
        if (!cancelSent && !order->error)
            order->error = QStringLiteral("no longer at the exchange");
        order->saveState();
        m_context.logger.info(u"{Tag} bet={BetId} is no longer at the exchange: closed",
                              readTag, order->betId());
        co_return true;
    }
    order->reconcile(*found);
    const bool closed = !EngineOrderStatusExtensions::isLive(order->status) ||
                        !order->sizeRemaining || *order->sizeRemaining <= Decimal();
    if (closed)
        m_context.logger.info(u"{Tag} bet={BetId} closed at the exchange: {Status}", readTag,
                              order->betId(), enumNames(order->status).toString(order->status));
    co_return closed;
}

QCoro::Task<void> EngineExecutor::shutdownAsync()
{
    const std::shared_ptr<EngineExecutor> self = shared_from_this();
    QCoro::Task<AsyncMutex::Guard> lock = m_gate.scopedLock();
    const AsyncMutex::Guard guard = co_await std::move(lock);
    // A pass queued behind this one (a wake-up, an update, the retry of a failed read)
    // would run on after the host is gone: it finds the executor shut down instead.
    m_shutDown = true;
    m_retry.stop();
    saveState();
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
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StoredOrder& a, const StoredOrder& b) { return a.id < b.id; });
    // Built again from the rows on every call: a call that could not read the exchange
    // leaves nothing behind for the next one.
    m_orders.clear();
    m_ordersByBet.clear();
    m_currentOrder.reset();
    m_unanswered = false;
    std::vector<std::shared_ptr<EngineOrder>> open;
    std::vector<std::shared_ptr<EngineOrder>> unknown;
    for (const StoredOrder& row : rows) {
        std::shared_ptr<EngineOrder> order = EngineOrder::restore(*this, row);
        m_orders.push_back(order);
        if (order->status != EngineOrderStatus::Rejected)
            m_currentOrder = order;
        if (order->betId().isEmpty()) {
            // Recorded before it was sent, and never answered: it may stand.
            if (order->status != EngineOrderStatus::Rejected)
                unknown.push_back(std::move(order));
        } else if (!EngineOrderStatusExtensions::isFinished(order->status)) {
            open.push_back(std::move(order));
        }
    }
    m_fill.setTotals(EngineExecutorFill::Progress{ledgerAvgPrice(), ledgerSize()});
    // A failed read of the exchange is thrown: the rows stay as they are for the next try.
    for (const std::shared_ptr<EngineOrder>& order : unknown) {
        QCoro::Task<EngineOrderApi::Found> find =
            m_context.orderApi.findPlacedAsync(*order, knownBetIds(), cancel);
        const EngineOrderApi::Found found = co_await std::move(find);
        if (!found.order) {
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
            setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::BetNotFound, reconcileTag,
                      QStringLiteral("bet=") + order->betId());
            co_return;
        }
        order->reconcile(**it);
    }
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
        [](EngineExecutor& x, const std::exception* error) { x.loopEnded(kProcessLoop, error); });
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
        [](EngineExecutor& x, const std::exception* error) { x.loopEnded(kOrderLoop, error); });
}

} // namespace vexlane
