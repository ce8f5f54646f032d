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
        if (!answer || !answer->error.isEmpty() || answer->status == StockOrderStatus::Failed) {
            // Not taken: the order may still work.
            QString error = QStringLiteral("no answer");
            if (answer)
                error = answer->error.isEmpty() ? answer->errorCode : answer->error;
            order->rejectCancel(error);
            m_context.logger.warn(u"{Tag} bet={BetId} cancel failed: {Error}", cancelTag,
                                  order->betId(), error);
            co_return false;
        }
        if (answer->closed && *answer->closed > Decimal()) {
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
    if (found->closed)
        order->sizeCancelled = found->closed;
    else if (!EngineOrderStatusExtensions::isLive(order->status))
        order->sizeCancelled = order->size - order->sizeMatched.value_or(Decimal());
    co_return false;
}

bool EngineExecutor::closing(const std::shared_ptr<EngineOrder>& order)
{
    return order && !order->betId().isEmpty() &&
           EngineOrderStatusExtensions::isLive(order->status) && order->sizeRemaining &&
           *order->sizeRemaining > Decimal();
}

QCoro::Task<void> EngineExecutor::closeAsync(CancellationToken cancel)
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
            // again once it has ended (the host reopens it), so nothing is cancelled here.
            if (!closing(current) || (m_status == EngineExecutorStatus::Completed &&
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
