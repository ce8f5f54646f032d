#include "engine/orders/EngineOrderApi.h"

#include "engine/executors/EngineExecutor.h"
#include "engine/orders/EngineOrder.h"

namespace vexlane {

QCoro::Task<StockOrderPtr> EngineOrderApi::placeAsync(const EngineOrder& order,
                                                      CancellationToken cancel) const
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

QCoro::Task<StockOrderPtr> EngineOrderApi::findOpenAsync(const EngineOrder& order,
                                                         QSet<QString> known,
                                                         CancellationToken cancel) const
{
    const std::shared_ptr<IStock> stock = m_stock;
    const EngineExecutor& executor = order.executor();
    const QString marketId = executor.marketId;
    const QString runnerId = executor.runnerId;
    const StockSide side = executor.side;
    const Decimal price = order.price;
    const Decimal size = order.size;
    QCoro::Task<QList<StockOrderPtr>> read = stock->getOpenOrdersAsync(std::move(cancel));
    const QList<StockOrderPtr> open = co_await std::move(read);
    for (const StockOrderPtr& candidate : open) {
        if (candidate && !candidate->id.isEmpty() && !known.contains(candidate->id) &&
            candidate->marketId == marketId && candidate->runnerId == runnerId &&
            candidate->side == side && candidate->price == price && candidate->size == size)
            co_return candidate;
    }
    co_return StockOrderPtr();
}

} // namespace vexlane
