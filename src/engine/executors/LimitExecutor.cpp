#include "engine/executors/LimitExecutor.h"

#include "engine/orders/EngineOrder.h"
#include "engine/orders/EngineOrderStatusExtensions.h"

namespace vexlane {

QCoro::Task<void> LimitExecutor::processAsync(CancellationToken cancel)
{
    if (processingDenied())
        co_return;
    const QString passTag = tag(u"ProcessAsync");
    if (const std::shared_ptr<EngineOrder> current = currentOrder()) {
        if (EngineOrderStatusExtensions::isLive(current->status))
            co_return;
        if (current->status == EngineOrderStatus::Completed)
            setStatus(EngineExecutorStatus::Completed, EngineExecutorReason::Completed, passTag,
                      QString());
        // An order the executor's own close cancelled ended as it was told to: the
        // executor stays Cancelled, whatever update of the order comes after.
        else if (EngineOrderStatusExtensions::isFinished(current->status) &&
                 status() != EngineExecutorStatus::Cancelled)
            setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::OrderFinished, passTag,
                      QString());
        co_return;
    }
    // What the fills of all orders leave, not what any one order reports.
    const Decimal remaining = size - fill().totals().sizeMatched.value_or(Decimal());
    if (remaining < minBetSize) {
        setStatus(EngineExecutorStatus::Completed, EngineExecutorReason::MinBetSize, passTag,
                  QString());
        co_return;
    }
    const std::shared_ptr<EngineOrder> order = EngineOrder::make(*this);
    order->price = price;
    order->size = remaining;
    QCoro::Task<bool> place = placeAsync(order, cancel);
    co_await std::move(place);
}

} // namespace vexlane
