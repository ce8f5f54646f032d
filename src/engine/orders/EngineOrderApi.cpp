#include "engine/orders/EngineOrderApi.h"

#include <QDateTime>

#include "engine/executors/EngineExecutor.h"
#include "engine/orders/EngineOrder.h"

namespace vexlane {

namespace {

/// How much earlier than the order's record the exchange may stamp it and still have it be
/// the order: its stamps are whole seconds, and its clock is not ours.
constexpr qint64 kPlacedSlackMs = 2'000;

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
        if (order && !order->id.isEmpty())
            found.insert(betId, std::move(order));
    }
    co_return found;
}

QCoro::Task<EngineOrderApi::Found> EngineOrderApi::findPlacedAsync(const EngineOrder& order,
                                                                   QSet<QString> known,
                                                                   CancellationToken cancel) const
{
    const std::shared_ptr<IStock> stock = m_stock;
    const std::shared_ptr<EngineOrderClaims> claims = m_claims;
    const StockOrderRequest sent = requestOf(order);
    const qint64 recordedAt = order.placedAt;
    if (!order.venueOrderId.isEmpty()) {
        // The venue's own id finds the order wherever it is, also one matched at once that
        // never rested among the open orders.
        QCoro::Task<StockOrderPtr> read = stock->getOrderAsync(order.venueOrderId, cancel);
        StockOrderPtr byId = co_await std::move(read);
        if (!byId || byId->id.isEmpty())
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
        if (!candidate || candidate->id.isEmpty() || known.contains(candidate->id) ||
            (claims && claims->contains(candidate->id)) || candidate->marketId != sent.marketId ||
            candidate->runnerId != sent.runnerId || candidate->side != sent.side ||
            (candidate->reference && *candidate->reference != sent.reference) ||
            !stock->sameTerms(sent, candidate->price, candidate->size))
            continue;
        // An order the account held before this one was recorded is someone else's.
        if (candidate->placedAt &&
            candidate->placedAt->toMSecsSinceEpoch() + kPlacedSlackMs < recordedAt)
            continue;
        ++found.candidates;
        found.order = candidate;
    }
    if (found.candidates != 1)
        found.order.reset();
    co_return found;
}

} // namespace vexlane
