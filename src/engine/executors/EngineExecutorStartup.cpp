#include "engine/executors/EngineExecutor.h"

#include <algorithm>

#include "base/Error.h"
#include "engine/orders/EngineOrder.h"
#include "engine/orders/EngineOrderStatusExtensions.h"
#include "engine/storage/IEngineStore.h"

namespace vexlane {

namespace {

/// Sent, and never answered: the row of the intent, without a bet id.
bool unanswered(const EngineOrder& order)
{
    return order.betId().isEmpty() && order.status == EngineOrderStatus::Pending;
}

} // namespace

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
    QCoro::Task<void> close = closeAsync(cancel);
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
    if (closed)
        m_context.logger.info(u"{Tag} bet={BetId} closed at the exchange: {Status}", readTag,
                              order->betId(), enumNames(order->status).toString(order->status));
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

} // namespace vexlane
