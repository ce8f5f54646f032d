#include "engine/executors/EngineExecutor.h"

#include <algorithm>

#include "base/Error.h"
#include "base/async/Async.h"
#include "engine/executors/EngineExecutor_p.h"
#include "engine/journal/IEngineJournal.h"
#include "engine/orders/EngineOrder.h"
#include "engine/orders/EngineOrderStatusExtensions.h"

namespace vexlane {

using executor_detail::kFirstRetryMs;
using executor_detail::kLongestRetryMs;
using executor_detail::textOf;

namespace {

/// How long one closing cancel may take before it counts as failed.
constexpr qint64 kCloseCancelMs = 10'000;
/// How often a closing cancel is tried while the order still works.
constexpr int kCloseCancelTries = 5;

} // namespace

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

} // namespace vexlane
