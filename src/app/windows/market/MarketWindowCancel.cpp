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
    const QString cancelId = card->cancelId();
    QPointer<MarketWindowViewModel> self(this);
    StockOrderPtr answer;
    try {
        answer = co_await cancelOnceAsync(stock, cancelId);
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
    applyCancel(cancelId, *answer);
    co_await refreshBalanceAsync();
}

QCoro::Task<StockOrderPtr> MarketWindowViewModel::cancelOnceAsync(std::shared_ptr<IStock> stock,
                                                                  QString cancelId)
{
    if (const std::shared_ptr<OneShot<StockOrderPtr>> sent = m_cancelling.value(cancelId)) {
        logger().debug(u"ACT Cancel {0} already on its way: its answer is waited for", cancelId);
        co_return co_await sent->wait();
    }
    const auto shot = std::make_shared<OneShot<StockOrderPtr>>();
    m_cancelling.insert(cancelId, shot);
    QPointer<MarketWindowViewModel> self(this);
    const CancellingScope busy(*this, cancelId);
    StockOrderPtr answer;
    std::exception_ptr error;
    try {
        answer = co_await stock->cancelOrderAsync(cancelId, {});
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        m_cancelling.remove(cancelId);
    if (error) {
        shot->trySetException(error);
        std::rethrow_exception(error);
    }
    shot->trySetResult(answer);
    co_return answer;
}

void MarketWindowViewModel::applyCancel(const QString& cancelId, const StockOrder& answer)
{
    // Through the book like any report: the market's figures follow, and an answer for a
    // card that ended meanwhile (matched in full) leaves it as it is, with no sound.
    OwnOrderReport report = OwnOrderReport::of(OwnOrderReport::Source::Cancel, answer);
    report.id = cancelId;
    logger().debug(u"ACT Cancel {0} answered {1} closed={2}", cancelId, answer.status,
                   answer.closed ? answer.closed->toString() : QString());
    m_book->apply(report);
}

void MarketWindowViewModel::cancelById(const QString& orderId)
{
    OwnOrderViewModel* card = m_book->card(orderId);
    if (!card)
        return;
    cancelCommand()->execute(QVariant::fromValue<QObject*>(card));
}

} // namespace vexlane
