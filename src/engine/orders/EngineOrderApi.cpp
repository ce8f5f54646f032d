#include "engine/orders/EngineOrderApi.h"

#include <QDateTime>

#include "base/Error.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/orders/EngineOrder.h"

namespace vexlane {

namespace {

/// How much earlier than the order's record the exchange may stamp it and still have it be
/// the order: its stamps are whole seconds, and its clock is not ours.
constexpr qint64 kPlacedSlackMs = 2'000;
/// How many of the latest fills are read to learn whether an order was ever made.
constexpr qint32 kTradesLooked = 200;

/// A read that gave nothing back: not an answer, so never "no such order".
InvalidOperationException noAnswer(const QString& orderId)
{
    return InvalidOperationException(QStringLiteral("order ") + orderId +
                                     QStringLiteral(" could not be read: no answer"));
}

} // namespace

void EngineOrderApi::claim(const QString& betId) const
{
    if (m_claims && !betId.isEmpty())
        m_claims->insert(betId);
}

bool EngineOrderApi::claimed(const QString& betId) const
{
    return m_claims && m_claims->contains(betId);
}

StockOrderRequest EngineOrderApi::requestOf(const EngineOrder& order)
{
    const EngineExecutor& executor = order.executor();
    StockOrderRequest request;
    request.marketId = executor.marketId;
    request.runnerId = executor.runnerId;
    request.reference = executor.reference;
    request.side = executor.side;
    request.keepInPlay = executor.keepInPlay;
    request.price = order.price;
    request.size = order.size;
    return request;
}

QCoro::Task<StockOrderPtr>
EngineOrderApi::placeAsync(const EngineOrder& order, CancellationToken cancel,
                           std::function<QCoro::Task<void>(QString venueOrderId)> beforeSend) const
{
    StockOrderRequest request = requestOf(order);
    request.beforeSend = std::move(beforeSend);
    return m_stock->placeOrderAsync(std::move(request), std::move(cancel));
}

QCoro::Task<QHash<QString, StockOrderPtr>>
EngineOrderApi::currentOrdersAsync(QStringList betIds, CancellationToken cancel) const
{
    const std::shared_ptr<IStock> stock = m_stock;
    QHash<QString, StockOrderPtr> found;
    for (const QString& betId : betIds) {
        QCoro::Task<StockOrderPtr> read = stock->getOrderAsync(betId, cancel);
        StockOrderPtr order = co_await std::move(read);
        if (!order)
            throw noAnswer(betId);
        if (!order->id.isEmpty())
            found.insert(betId, std::move(order));
    }
    co_return found;
}

QCoro::Task<EngineOrderApi::Found> EngineOrderApi::findPlacedAsync(const EngineOrder& order,
                                                                   QSet<QString> known,
                                                                   CancellationToken cancel) const
{
    const std::shared_ptr<IStock> stock = m_stock;
    const StockOrderRequest sent = requestOf(order);
    const qint64 recordedAt = order.placedAt;
    if (!order.venueOrderId.isEmpty()) {
        // The venue's own id finds the order wherever it is, also one matched at once that
        // never rested among the open orders.
        QCoro::Task<StockOrderPtr> read = stock->getOrderAsync(order.venueOrderId, cancel);
        StockOrderPtr byId = co_await std::move(read);
        if (!byId)
            throw noAnswer(order.venueOrderId);
        if (byId->id.isEmpty())
            co_return Found{};
        co_return Found{std::move(byId), 1};
    }
    // The market's orders wherever the venue lists them: one matched in full at once
    // never rested among the open orders.
    const QDateTime since = QDateTime::fromMSecsSinceEpoch(recordedAt - kPlacedSlackMs, Qt::UTC);
    QCoro::Task<QList<StockOrderPtr>> read =
        stock->getMarketOrdersAsync(sent.marketId, since, std::move(cancel));
    const QList<StockOrderPtr> listed = co_await std::move(read);
    Found found;
    for (const StockOrderPtr& candidate : listed) {
        if (!couldBe(*stock, order, candidate, known))
            continue;
        ++found.candidates;
        found.order = candidate;
    }
    if (found.candidates != 1)
        found.order.reset();
    co_return found;
}

QCoro::Task<StockOrderPtr> EngineOrderApi::readAsync(QString betId, CancellationToken cancel) const
{
    QCoro::Task<QHash<QString, StockOrderPtr>> read =
        currentOrdersAsync({betId}, std::move(cancel));
    co_return (co_await std::move(read)).value(betId);
}

QCoro::Task<bool> EngineOrderApi::neverPlacedAsync(const EngineOrder& order, QSet<QString> known,
                                                   CancellationToken cancel) const
{
    const std::shared_ptr<IStock> stock = m_stock;
    const StockOrderRequest sent = requestOf(order);
    const qint64 recordedAt = order.placedAt;
    const QDateTime since = QDateTime::fromMSecsSinceEpoch(recordedAt - kPlacedSlackMs, Qt::UTC);
    QCoro::Task<QList<StockOrderPtr>> list =
        stock->getMarketOrdersAsync(sent.marketId, since, cancel);
    const QList<StockOrderPtr> listed = co_await std::move(list);
    for (const StockOrderPtr& candidate : listed)
        if (couldBe(*stock, order, candidate, known))
            co_return false;
    QCoro::Task<QList<StockTradePtr>> history =
        stock->getTradeHistoryAsync(kTradesLooked, std::move(cancel));
    const QList<StockTradePtr> trades = co_await std::move(history);
    bool reachesBack = false;
    for (const StockTradePtr& trade : trades) {
        if (!trade)
            continue;
        if (trade->time && trade->time->toMSecsSinceEpoch() + kPlacedSlackMs < recordedAt) {
            reachesBack = true;
            continue;
        }
        const bool itsOwn = order.venueOrderId.isEmpty()
                                ? trade->marketId == sent.marketId &&
                                      trade->runnerId == sent.runnerId &&
                                      trade->side == sent.side && !known.contains(trade->orderId) &&
                                      !claimed(trade->orderId)
                                : trade->orderId == order.venueOrderId;
        if (itsOwn)
            co_return false;
    }
    // A full page of fills, all made since the send, may not be all of them.
    co_return reachesBack || trades.size() < kTradesLooked;
}

bool EngineOrderApi::couldBe(const IStock& stock, const EngineOrder& order,
                             const StockOrderPtr& candidate, const QSet<QString>& known) const
{
    if (!candidate || candidate->id.isEmpty())
        return false;
    if (!order.venueOrderId.isEmpty())
        return candidate->id == order.venueOrderId;
    const StockOrderRequest sent = requestOf(order);
    if (known.contains(candidate->id) || claimed(candidate->id) ||
        candidate->marketId != sent.marketId || candidate->runnerId != sent.runnerId ||
        candidate->side != sent.side ||
        (candidate->reference && *candidate->reference != sent.reference) ||
        !stock.sameTerms(sent, candidate->price, candidate->size))
        return false;
    // An order the account held before this one was recorded is someone else's.
    return !candidate->placedAt ||
           candidate->placedAt->toMSecsSinceEpoch() + kPlacedSlackMs >= order.placedAt;
}

} // namespace vexlane
