// Moves and green-ups of a market window: a resting order cancelled and sent again at a
// new price, and the hedge that levels an outcome's position.
#include "app/windows/market/MarketWindowViewModel.h"

#include <algorithm>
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
    // With no side or size given, the order keeps its side and whatever size is still unmatched.
    co_return co_await replaceOrderAsync(std::move(orderId), price, std::nullopt, std::nullopt);
}

QCoro::Task<bool> MarketWindowViewModel::replaceOrderAsync(QString orderId, Decimal newPrice,
                                                           std::optional<StockSide> side,
                                                           std::optional<Decimal> size)
{
    const SendResult moved = co_await replaceAsync(std::move(orderId), newPrice, side, size);
    co_return moved.outcome == SendOutcome::Placed;
}

// Moves an order by cancelling it and sending a new one for what the cancel really took off. The
// default SendResult is returned whenever nothing was sent; otherwise the result is that of
// placeAsync().
QCoro::Task<MarketWindowViewModel::SendResult>
MarketWindowViewModel::replaceAsync(QString orderId, Decimal newPrice,
                                    std::optional<StockSide> side, std::optional<Decimal> size)
{
    const std::shared_ptr<IStock> stock = m_stock;
    // One flag serves the whole window: while the cancel of one move is unanswered, a move of any
    // other order is turned away too.
    if (!stock || m_replacing)
        co_return SendResult{};
    QPointer<OwnOrderViewModel> card = m_book->card(orderId);
    if (!card || !card->isWorking() || card->sizeRemaining().sign() <= 0) {
        logger().debug(u"ACT Replace {0} skipped: known={1} working={2}", orderId, card != nullptr,
                       card ? (card->isWorking() ? u"True"_s : u"False"_s) : QString());
        co_return SendResult{};
    }
    const StockSide newSide = side.value_or(card->side());
    const Decimal newSize = size.value_or(card->sizeRemaining());
    // Snapped before the comparison below, so a drag that lands on the order's present price after
    // snapping does not cancel and resend it for nothing.
    const Decimal price = snapPrice(newPrice, newSide);
    if (price.sign() <= 0 ||
        (price == card->price() && newSide == card->side() && newSize == card->sizeRemaining())) {
        logger().debug(u"ACT Replace {0} skipped: price={1} side={2} size={3} unchanged or bad",
                       orderId, price, newSide, newSize);
        co_return SendResult{};
    }
    logger().debug(u"ACT Replace {0} {1}@{2} size={3} -> {4}@{5} size={6}", orderId, card->side(),
                   card->price(), card->sizeRemaining(), newSide, price, newSize);
    // Everything the resend needs is copied now, because the card may change or vanish while the
    // cancel is awaited.
    const QString outcomeId = card->outcomeId();
    const QString outcomeTitle = card->outcomeTitle();
    const Decimal remainingAtDecision = card->sizeRemaining();
    // A copy of an order on another outcome is moved by cancelling the order it copies.
    const QString cancelId = card->cancelId();
    // The resent order keeps the choice recorded for the old one; the window's current setting
    // counts only when none was recorded.
    const bool keepInPlay = m_keptInPlay.value(cancelId, this->keepInPlay());
    QPointer<MarketWindowViewModel> self(this);
    m_replacing = true;

    StockOrderPtr answer;
    try {
        // Joins a cancel of the same order that is already on its way instead of sending a second
        // one.
        answer = co_await cancelOnceAsync(stock, cancelId);
    } catch (const std::exception& e) {
        if (!self)
            co_return SendResult{};
        // Lowered on failure too, or no later move in this window could start.
        m_replacing = false;
        logger().error(e, u"Failed to cancel order {0} while moving it", orderId);
        notify(static_cast<int>(NotificationType::Error), u"Move failed"_s, errorText(e));
        co_return SendResult{};
    }
    if (!self)
        co_return SendResult{};
    m_replacing = false;
    // No answer is handled as a refusal, so nothing is resent without a confirmed cancel.
    if (!answer)
        answer = std::make_shared<StockOrder>(StockOrder::refused(QString(), QString()));
    logger().debug(u"ACT Replace {0} cancel -> {1} remaining={2} closed={3}", orderId,
                   answer->status, answer->remaining ? answer->remaining->toString() : QString(),
                   answer->closed ? answer->closed->toString() : QString());
    if (refused(*answer)) {
        // The venue refused the cancel: the order still rests as it was, and nothing is sent.
        notify(static_cast<int>(NotificationType::Error), u"Move failed"_s, refusalText(*answer));
        co_return SendResult{};
    }
    m_context.ownState.invalidate();
    applyCancel(cancelId, *answer);

    // Resend only what the venue confirms the cancel took off the book; what matched
    // meanwhile stays matched. When its answer does not say, the order is read first.
    std::optional<Decimal> taken;
    // The closed size is trusted only when the status says the order no longer rests. A Cancelled
    // answer without that size leads to a read of the order.
    if (answer->closed && !isResting(answer->status)) {
        taken = *answer->closed;
    } else if (answer->status == StockOrderStatus::Cancelled) {
        taken = co_await takenOffAsync(stock, cancelId);
        if (!self)
            co_return SendResult{};
    }
    if (!taken) {
        // For a Cancelled order takenOffAsync() has already told the trader why nothing was found,
        // so a second notice is held back.
        if (answer->status != StockOrderStatus::Cancelled) {
            notifyNotOnBook();
        }
        co_return SendResult{};
    }
    const Decimal cancelled = std::min(*taken, remainingAtDecision);
    // What matched since the decision is taken from the new size. With 100 remaining, a new size
    // of 150 and 60 taken off, 40 matched, so 110 is sent; with the size unchanged at 100, 60 is
    // sent.
    const Decimal resend = newSize - (remainingAtDecision - cancelled);
    logger().debug(u"ACT Replace {0} took off {1} of {2}: resend {3}", orderId, cancelled,
                   remainingAtDecision, resend);
    if (cancelled.sign() <= 0 || resend.sign() <= 0) {
        notifyNotOnBook();
        co_return SendResult{};
    }

    const SendResult sent =
        co_await placeAsync(outcomeId, outcomeTitle, newSide, price, resend, keepInPlay);
    if (!self)
        co_return sent;
    logger().debug(u"ACT Replace {0} resend -> {1} id={2}", orderId, outcomeName(sent.outcome),
                   idOrDash(sent.orderId));
    // By now the old order is gone from the book, so a rejected resend gets its own warning that
    // no order replaced it.
    if (sent.outcome == SendOutcome::Rejected) {
        notify(static_cast<int>(NotificationType::Warning),
               m_context.loc.t(u"Order_NotMoved_Title"_s),
               m_context.loc.t(u"Order_NotMoved_Body"_s));
    }
    co_return sent;
}

void MarketWindowViewModel::notifyNotOnBook() const
{
    notify(static_cast<int>(NotificationType::Warning), m_context.loc.t(u"Order_MoveFailed_Title"_s),
           m_context.loc.t(u"Order_MoveFailed_Body"_s));
}

// Reads a cancelled order back to learn how much the cancel took off. It returns a positive size
// or none, and with the window still there each none has already been reported to the trader.
QCoro::Task<std::optional<Decimal>>
MarketWindowViewModel::takenOffAsync(std::shared_ptr<IStock> stock, QString orderId)
{
    QPointer<MarketWindowViewModel> self(this);
    StockOrderPtr order;
    try {
        order = co_await stock->getOrderAsync(orderId, {});
    } catch (const std::exception& e) {
        if (!self)
            co_return std::nullopt;
        // Nothing is sent on a guess: the trader sees the order gone and nothing new.
        logger().warn(e, u"Failed to read order {0} after cancelling it to move it", orderId);
        notify(static_cast<int>(NotificationType::Error), u"Move failed"_s, errorText(e));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    if (!order || order->id.isEmpty()) {
        logger().warn(u"Order {0} not found after cancelling it to move it", orderId);
        notifyNotOnBook();
        co_return std::nullopt;
    }
    // The read goes through the book as well, so the card and the figures show any match found
    // here.
    m_book->apply(OwnOrderReport::of(OwnOrderReport::Source::Read, *order));
    std::optional<Decimal> taken;
    // The surest source comes first: a resting order proves nothing, then the stated closed size,
    // then size less matched (50 with 20 matched gives 30, never below 0), and a fully matched
    // order gives 0.
    if (isResting(order->status))
        taken.reset(); // it says it still works: nothing was taken off for sure
    else if (order->closed)
        taken = *order->closed;
    else if (order->matched)
        taken = std::max(order->size - *order->matched, Decimal());
    else if (order->status == StockOrderStatus::Matched)
        taken = Decimal();
    logger().debug(u"ACT Replace {0} read -> {1} matched={2} closed={3}", orderId, order->status,
                   order->matched ? order->matched->toString() : QString(),
                   order->closed ? order->closed->toString() : QString());
    if (!taken || taken->sign() <= 0) {
        notifyNotOnBook();
        co_return std::nullopt;
    }
    co_return taken;
}

namespace {

/// Marks an outcome's green-up as on its way until the green-up ends, however it ends;
/// nothing once the window has gone.
class GreeningScope {
public:
    // The set belongs to the model and is held by reference. It is changed before the signal, so a
    // listener that looks sees the new state.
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
        // The set died with the window, so it must not be touched once the model pointer is null.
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

// Levels an outcome with one order: a hedge still working on that side is replaced, otherwise a
// new one is placed. The outcome stays marked in m_greening throughout.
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
    // Lives in the coroutine's frame, so the mark holds across the awaits below and is lifted on
    // each way out, exceptions included.
    const GreeningScope greening(*this, m_greening, outcomeId);
    SendResult sent;
    if (existing) {
        // The size is the whole hedge now wanted and replaces what the old order had left; it is
        // not added to it.
        sent = co_await replaceAsync(*existing, price, side, size);
        if (!self)
            co_return sent.outcome;
        logger().debug(u"ACT Hedge replace old={0} moved={1} new={2}", *existing,
                       outcomeName(sent.outcome), idOrDash(sent.orderId));
    } else {
        sent = co_await placeAsync(outcomeId, outcomeTitle, side, price, size, keepInPlay());
        if (!self)
            co_return sent.outcome;
        logger().debug(u"ACT Hedge send outcome={0} result={1} id={2}", outcomeId,
                       outcomeName(sent.outcome), idOrDash(sent.orderId));
    }
    // Only a placed order with a known id is remembered. After any other outcome the old entry
    // stays, and findHedge() checks it before use.
    if (sent.outcome == SendOutcome::Placed && sent.orderId)
        m_hedges.insert(outcomeId, *sent.orderId);
    co_return sent.outcome;
}

// Finds the order a new hedge should replace: the remembered one first, else the first working
// order of the same outcome and side.
std::optional<QString> MarketWindowViewModel::findHedge(const QString& outcomeId,
                                                        StockSide side) const
{
    // The map's entry counts only while it is a working order of this outcome and side.
    const auto hedge = m_hedges.constFind(outcomeId);
    if (hedge != m_hedges.cend() && isWorkingOrder(hedge.value())) {
        // isWorkingOrder() has just found this card in the book, so it cannot be null here.
        const OwnOrderViewModel* card = m_book->card(hedge.value());
        if (card->outcomeId() == outcomeId && card->side() == side)
            return hedge.value();
    }
    // The search does not ask who placed the order, so one the trader sent by hand on this side is
    // taken as the hedge too.
    for (const OwnOrderViewModel* card : m_book->working()) {
        if (card->outcomeId() == outcomeId && card->side() == side && isResting(card->status()) &&
            card->sizeRemaining().sign() > 0)
            return card->orderId();
    }
    return std::nullopt;
}

// An unknown id counts as not working, as does an order with nothing left to match.
bool MarketWindowViewModel::isWorkingOrder(const QString& orderId) const
{
    const OwnOrderViewModel* card = m_book->card(orderId);
    return card && card->isWorking() && card->sizeRemaining().sign() > 0;
}

} // namespace vexlane
