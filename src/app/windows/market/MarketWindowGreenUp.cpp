// Moves and green-ups of a market window: a resting order cancelled and sent again at a
// new price, and the hedge that levels an outcome's position.
#include "app/windows/market/MarketWindowViewModel.h"

#include <utility>

#include <QPointer>

#include "app/localization/Loc.h"
#include "app/mvvm/ErrorText.h"
#include "app/services/IOwnStateService.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "themes/toast/INotificationShow.h"
#include "app/windows/market/MarketWindowOrderRoad.h"

using namespace Qt::StringLiterals;

namespace vexlane {

using namespace order_road;

// --- moving and greening up -------------------------------------------------------------------

QCoro::Task<bool> MarketWindowViewModel::moveOrderAsync(QString orderId, Decimal price)
{
    co_return co_await replaceOrderAsync(std::move(orderId), price, std::nullopt, std::nullopt);
}

QCoro::Task<bool> MarketWindowViewModel::replaceOrderAsync(QString orderId, Decimal newPrice,
                                                           std::optional<StockSide> side,
                                                           std::optional<Decimal> size)
{
    const SendResult moved = co_await replaceAsync(std::move(orderId), newPrice, side, size);
    co_return moved.outcome == SendOutcome::Placed;
}

QCoro::Task<MarketWindowViewModel::SendResult>
MarketWindowViewModel::replaceAsync(QString orderId, Decimal newPrice,
                                    std::optional<StockSide> side, std::optional<Decimal> size)
{
    const std::shared_ptr<IStock> stock = m_stock;
    if (!stock || m_replacing)
        co_return SendResult{};
    QPointer<OwnOrderViewModel> card = m_cards.value(orderId);
    if (!card || !card->isWorking() || card->sizeRemaining().sign() <= 0) {
        logger().debug(u"ACT Replace {0} skipped: known={1} working={2}", orderId, card != nullptr,
                       card ? (card->isWorking() ? u"True"_s : u"False"_s) : QString());
        co_return SendResult{};
    }
    const StockSide newSide = side.value_or(card->side());
    const Decimal newSize = size.value_or(card->sizeRemaining());
    const Decimal price = snapPrice(newPrice, newSide);
    if (price.sign() <= 0 ||
        (price == card->price() && newSide == card->side() && newSize == card->sizeRemaining())) {
        logger().debug(u"ACT Replace {0} skipped: price={1} side={2} size={3} unchanged or bad",
                       orderId, price, newSide, newSize);
        co_return SendResult{};
    }
    logger().debug(u"ACT Replace {0} {1}@{2} size={3} -> {4}@{5} size={6}", orderId, card->side(),
                   card->price(), card->sizeRemaining(), newSide, price, newSize);
    const QString outcomeId = card->outcomeId();
    const QString outcomeTitle = card->outcomeTitle();
    const Decimal remainingAtDecision = card->sizeRemaining();
    // A copy of an order on another outcome is moved by cancelling the order it copies.
    const QString cancelId = card->cancelId();
    const bool keepInPlay = m_keptInPlay.value(cancelId, m_keepInPlay);
    QPointer<MarketWindowViewModel> self(this);
    m_replacing = true;

    StockOrderPtr answer;
    try {
        answer = co_await stock->cancelOrderAsync(cancelId, {});
    } catch (const std::exception& e) {
        if (!self)
            co_return SendResult{};
        m_replacing = false;
        logger().error(e, u"Failed to cancel order {0} while moving it", orderId);
        notify(static_cast<int>(NotificationType::Error), u"Move failed"_s, errorText(e));
        co_return SendResult{};
    }
    if (!self)
        co_return SendResult{};
    m_replacing = false;
    if (!answer)
        answer = std::make_shared<StockOrder>(StockOrder::refused(QString(), QString()));
    logger().debug(u"ACT Replace {0} cancel -> {1} remaining={2}", orderId, answer->status,
                   answer->remaining ? answer->remaining->toString() : QString());
    if (refused(*answer)) {
        // The venue refused the cancel: the order still rests as it was, and nothing is sent.
        notify(static_cast<int>(NotificationType::Error), u"Move failed"_s, refusalText(*answer));
        co_return SendResult{};
    }
    m_context.ownState.invalidate();
    applyCancel(card, *answer, outcomeId);

    // Resend only what the cancel took off the book; what matched meanwhile stays matched.
    Decimal cancelled;
    if (answer->closed)
        cancelled = *answer->closed;
    else if (answer->status == StockOrderStatus::Cancelled)
        cancelled = remainingAtDecision;
    const Decimal resend = newSize - (remainingAtDecision - cancelled);
    if (cancelled.sign() <= 0 || resend.sign() <= 0) {
        notify(static_cast<int>(NotificationType::Warning),
               m_context.loc.t(u"Order_MoveFailed_Title"_s),
               m_context.loc.t(u"Order_MoveFailed_Body"_s));
        co_return SendResult{};
    }

    const SendResult sent =
        co_await placeAsync(outcomeId, outcomeTitle, newSide, price, resend, keepInPlay);
    if (!self)
        co_return sent;
    logger().debug(u"ACT Replace {0} resend -> {1} id={2}", orderId, outcomeName(sent.outcome),
                   idOrDash(sent.orderId));
    if (sent.outcome == SendOutcome::Rejected) {
        notify(static_cast<int>(NotificationType::Warning),
               m_context.loc.t(u"Order_NotMoved_Title"_s),
               m_context.loc.t(u"Order_NotMoved_Body"_s));
    }
    co_return sent;
}

namespace {

/// Marks an outcome's green-up as on its way until the green-up ends, however it ends;
/// nothing once the window has gone.
class GreeningScope {
public:
    GreeningScope(MarketWindowViewModel& model, QSet<QString>& greening, QString outcomeId)
        : m_model(&model), m_greening(greening), m_outcomeId(std::move(outcomeId))
    {
        m_greening.insert(m_outcomeId);
        Q_EMIT model.greeningChanged(m_outcomeId);
    }
    GreeningScope(const GreeningScope&) = delete;
    GreeningScope& operator=(const GreeningScope&) = delete;
    ~GreeningScope()
    {
        if (!m_model)
            return;
        m_greening.remove(m_outcomeId);
        Q_EMIT m_model->greeningChanged(m_outcomeId);
    }

private:
    QPointer<MarketWindowViewModel> m_model;
    QSet<QString>& m_greening;
    QString m_outcomeId;
};

} // namespace

QCoro::Task<MarketWindowViewModel::SendOutcome>
MarketWindowViewModel::hedgeAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                  Decimal price, Decimal size)
{
    if (m_greening.contains(outcomeId)) {
        // A second hedge while the first is unanswered would level the position twice.
        logger().debug(u"ACT Hedge outcome={0} skipped: a green-up is on its way", outcomeId);
        notify(static_cast<int>(NotificationType::Warning),
               m_context.loc.t(u"Order_GreenWaiting_Title"_s),
               m_context.loc.t(u"Order_GreenWaiting_Body"_s));
        co_return SendOutcome::Busy;
    }
    const std::optional<QString> existing = findHedge(outcomeId, side);
    logger().debug(u"ACT Hedge outcome={0} side={1} price={2} size={3} existing={4}", outcomeId,
                   side, price, size, idOrDash(existing));
    QPointer<MarketWindowViewModel> self(this);
    const GreeningScope greening(*this, m_greening, outcomeId);
    SendResult sent;
    if (existing) {
        sent = co_await replaceAsync(*existing, price, side, size);
        if (!self)
            co_return sent.outcome;
        logger().debug(u"ACT Hedge replace old={0} moved={1} new={2}", *existing,
                       outcomeName(sent.outcome), idOrDash(sent.orderId));
    } else {
        sent = co_await placeAsync(outcomeId, outcomeTitle, side, price, size, m_keepInPlay);
        if (!self)
            co_return sent.outcome;
        logger().debug(u"ACT Hedge send outcome={0} result={1} id={2}", outcomeId,
                       outcomeName(sent.outcome), idOrDash(sent.orderId));
    }
    if (sent.outcome == SendOutcome::Placed && sent.orderId)
        m_hedges.insert(outcomeId, *sent.orderId);
    co_return sent.outcome;
}

std::optional<QString> MarketWindowViewModel::findHedge(const QString& outcomeId,
                                                        StockSide side) const
{
    // The map's entry counts only while it is a working order of this outcome and side.
    const auto hedge = m_hedges.constFind(outcomeId);
    if (hedge != m_hedges.cend() && isWorkingOrder(hedge.value())) {
        const OwnOrderViewModel* card = m_cards.value(hedge.value());
        if (card->outcomeId() == outcomeId && card->side() == side)
            return hedge.value();
    }
    for (const OwnOrderViewModel* card : m_cardOrder) {
        if (card->outcomeId() == outcomeId && card->side() == side && isResting(card->status()) &&
            card->sizeRemaining().sign() > 0)
            return card->orderId();
    }
    return std::nullopt;
}

bool MarketWindowViewModel::isWorkingOrder(const QString& orderId) const
{
    const OwnOrderViewModel* card = m_cards.value(orderId);
    return card && card->isWorking() && card->sizeRemaining().sign() > 0;
}

} // namespace vexlane
