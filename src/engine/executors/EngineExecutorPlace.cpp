#include "engine/executors/EngineExecutor.h"

#include <algorithm>

#include "base/Error.h"
#include "engine/executors/EngineExecutor_p.h"
#include "engine/journal/IEngineJournal.h"
#include "engine/journal/IEngineNotifier.h"
#include "engine/orders/EngineOrder.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"

namespace vexlane {

using executor_detail::kFirstRetryMs;
using executor_detail::kLongestRetryMs;
using executor_detail::textOf;

namespace {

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

} // namespace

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

} // namespace vexlane
