/*
 * Handles the credential hand-over, the link state and the answer to a cancel for the exchange
 * adapters. That answer comes from reading the order back through getOrderAsync; where the record
 * settles nothing, it is built from what the venue said and the amount matched so far.
 */
#include "stock/BetStock.h"

#include <exception>

#include "base/Error.h"
#include "base/SetIfChanged.h"

namespace vexlane {

BetStock::BetStock(QString adapter, QObject* parent)
    : IStock(parent), m_life(std::move(adapter)), m_logger(QStringLiteral("Stock"))
{
}

BetStock::~BetStock() = default;

void BetStock::setCredentials(const QString& first, const QString& second, const QString& third)
{
    if (m_credentialsSet)
        throw InvalidOperationException(
            QStringLiteral("Credentials are already set for this stock instance."));
    applyCredentials(first, second, third);
    // Set only after applyCredentials returns, so a throw from it leaves the hand-over open for
    // another try.
    m_credentialsSet = true;
}

QCoro::Task<StockOrderPtr> BetStock::cancelAnswerAsync(QString orderId, CancelSaid said,
                                                       std::optional<Decimal> matchedSoFar,
                                                       CancellationToken cancel)
{
    const bool gone = said == CancelSaid::AlreadyGone;
    const StockLife::Mark alive = life().mark();
    StockOrderPtr record;
    try {
        record = co_await getOrderAsync(orderId, cancel);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        // The logger belongs to the adapter, which may have ended during the await; the failure
        // itself just leaves record null.
        if (alive.alive())
            logger().warn(u"ORDER {Order} {Said}, not read: {Error}", orderId,
                          gone ? QStringLiteral("already gone") : QStringLiteral("cancelled"),
                          exceptionMessage(error));
    }
    const bool read = record && !record->id.isEmpty() && record->status != StockOrderStatus::Failed;
    if (read && isResting(record->status) && gone)
        co_return StockOrderPtr();
    StockOrderPtr answer;
    if (read && !isResting(record->status)) {
        answer = std::move(record);
    } else {
        // With matchedSoFar at 3 the answer is Matched with 3 matched; at 0 or absent it is
        // Cancelled.
        answer = std::make_shared<StockOrder>();
        answer->matched = matchedSoFar;
        answer->status = matchedSoFar && *matchedSoFar > Decimal() ? StockOrderStatus::Matched
                                                                   : StockOrderStatus::Cancelled;
    }
    if (gone)
        answer->closed = Decimal();
    answer->id = orderId;
    answer->remaining = Decimal();
    // Cleared so that error text kept in the order's record is not taken for a failure of this
    // cancel.
    answer->errorCode.clear();
    answer->error.clear();
    co_return answer;
}

void BetStock::setLink(StockLink to)
{
    if (!setIfChanged(m_link, to))
        return;
    Q_EMIT linkChanged(to);
}

} // namespace vexlane
