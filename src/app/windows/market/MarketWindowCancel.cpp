// Cancels of a market window's own orders.
#include "app/windows/market/MarketWindowViewModel.h"

#include <utility>

#include <QPointer>

#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/ErrorText.h"
#include "app/services/IOwnStateService.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "themes/toast/INotificationShow.h"
#include "app/windows/market/MarketWindowOrderRoad.h"

using namespace Qt::StringLiterals;

namespace vexlane {

using namespace order_road;

// --- cancelling -------------------------------------------------------------------------------

namespace {

/// Keeps every card of one venue order (its own and its copies) busy until the cancel of
/// that order ends, however it ends.
class CancellingScope {
public:
    CancellingScope(const MarketWindowViewModel& model, QString cancelId)
        : m_cancelId(std::move(cancelId))
    {
        for (OwnOrderViewModel* card : model.cards()) {
            if (card->cancelId() == m_cancelId) {
                card->setIsBusy(true);
                m_cards.append(card);
            }
        }
    }
    CancellingScope(const CancellingScope&) = delete;
    CancellingScope& operator=(const CancellingScope&) = delete;
    ~CancellingScope()
    {
        for (const QPointer<OwnOrderViewModel>& card : std::as_const(m_cards))
            if (card)
                card->setIsBusy(false);
    }

private:
    QString m_cancelId;
    QList<QPointer<OwnOrderViewModel>> m_cards;
};

} // namespace

QCoro::Task<void> MarketWindowViewModel::cancelAsync(QPointer<OwnOrderViewModel> card)
{
    const std::shared_ptr<IStock> stock = m_stock;
    // One cancel per order at a time; cancels of different orders go side by side.
    if (!stock || !card || card->isBusy())
        co_return;
    const QString orderId = card->orderId();
    const QString outcomeId = card->outcomeId();
    const QString cancelId = card->cancelId();
    QPointer<MarketWindowViewModel> self(this);
    const CancellingScope busy(*this, cancelId);
    StockOrderPtr answer;
    try {
        answer = co_await stock->cancelOrderAsync(cancelId, {});
    } catch (const std::exception& e) {
        if (self) {
            logger().error(e, u"Failed to cancel order {0}", orderId);
            notify(static_cast<int>(NotificationType::Error), u"Cancel failed"_s, errorText(e));
        }
        co_return;
    }
    if (!self)
        co_return;
    m_context.ownState.invalidate();
    if (!answer || refused(*answer)) {
        // Refused: the order still rests as it was.
        const QString text = answer ? refusalText(*answer) : QString();
        logger().warn(u"Cancel of order {0} refused: {1}", orderId, text);
        notify(static_cast<int>(NotificationType::Error), u"Cancel failed"_s, text);
        co_return;
    }
    applyCancel(card, *answer, outcomeId);
    co_await refreshBalanceAsync();
}

void MarketWindowViewModel::applyCancel(OwnOrderViewModel* card, const StockOrder& answer,
                                        const QString& outcomeId)
{
    if (card) {
        card->setStatus(answer.status);
        if (answer.remaining)
            card->setSizeRemaining(*answer.remaining);
        reclassify(card);
    }
    recomputeOutcome(outcomeId);
}

void MarketWindowViewModel::cancelById(const QString& orderId)
{
    OwnOrderViewModel* card = m_cards.value(orderId);
    if (!card)
        return;
    cancelCommand()->execute(QVariant::fromValue<QObject*>(card));
}

} // namespace vexlane
