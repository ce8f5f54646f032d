// The order road and the own orders and fills of a market window: sends, moves, green-ups,
// cancels and drafts, and the cards they and the order stream make.
#include "app/windows/market/MarketWindowViewModel.h"

#include <utility>

#include <QPointer>

#include "app/localization/Loc.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/ErrorText.h"
#include "app/services/IBalanceService.h"
#include "app/services/IOwnStateService.h"
#include "app/services/ISoundService.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "base/async/Async.h"
#include "themes/toast/INotificationShow.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// Each tick takes 1 off the delay a placeholder card shows, so the delay is counted in whole
// seconds.
constexpr qint64 kDelayTickMs = 1000;

// Used for log lines, so the names are not localized; whatever is neither Placed nor Rejected
// reads as Unconfirmed.
QString outcomeName(MarketWindowViewModel::SendOutcome outcome)
{
    switch (outcome) {
    case MarketWindowViewModel::SendOutcome::Placed:
        return u"Placed"_s;
    case MarketWindowViewModel::SendOutcome::Rejected:
        return u"Rejected"_s;
    default:
        return u"Unconfirmed"_s;
    }
}

// Falls back to the id so that a card of an untitled runner still has something to show.
QString runnerTitle(const StockRunner& runner)
{
    return runner.title.isEmpty() ? runner.id : runner.title;
}

/// A venue's answer that refuses what was asked: failed, or carrying an error code.
bool refused(const StockOrder& answer)
{
    return answer.status == StockOrderStatus::Failed || !answer.errorCode.isEmpty();
}

/// The venue's text of a refusal, else its code.
QString refusalText(const StockOrder& answer)
{
    return answer.error.isEmpty() ? answer.errorCode : answer.error;
}

QString idOrDash(const std::optional<QString>& id)
{
    return id ? *id : u"-"_s;
}

/// The items a list's rows hold, in order.
template <typename Row, typename Item>
QList<Item*> itemsOf(const ObjectListModel<Row>& list, Item* Row::*member)
{
    // A new list at each call, so a caller may add or remove rows while walking the result.
    QList<Item*> out;
    out.reserve(list.count());
    for (const Row& row : list.rows())
        out.append(row.*member);
    return out;
}

/// A command that runs `run` with the item (a `Item` object) given as its parameter.
template <typename Item, typename Run> AsyncCommand* itemCommand(QObject* parent, Run run)
{
    return new AsyncCommand(
        [run = std::move(run)](QVariant parameter) {
            // A parameter that is absent or of another type becomes a null pointer, which
            // cancelAsync and sendDraftAsync test before use. The QPointer also turns null if the
            // item is deleted while the command is still waiting.
            return run(QPointer<Item>(qobject_cast<Item*>(parameter.value<QObject*>())));
        },
        {}, parent);
}

} // namespace

QList<ListRole<OrderCardRow>> OrderCardRow::listRoles()
{
    // The row does not own its card; the window is the card's QObject parent.
    return {{"card", [](const OrderCardRow& r) { return QVariant::fromValue<QObject*>(r.card); }}};
}

QList<ListRole<TradeCardRow>> TradeCardRow::listRoles()
{
    return {{"trade", [](const TradeCardRow& r) { return QVariant::fromValue<QObject*>(r.trade); }}};
}

QList<ListRole<DraftRow>> DraftRow::listRoles()
{
    return {{"draft", [](const DraftRow& r) { return QVariant::fromValue<QObject*>(r.draft); }}};
}

/// Keeps a send's placeholder card up until the send ends, however it ends; nothing once
/// the window has gone.
class MarketWindowViewModel::WaitingScope {
public:
    // The model is held by a QPointer because the sending coroutine, and this scope with it, may
    // end after the window has been deleted.
    WaitingScope(MarketWindowViewModel& model, Waiting waiting)
        : m_model(&model), m_waiting(std::move(waiting))
    {
    }
    // Not copyable: two scopes over one placeholder would both try to take it down.
    WaitingScope(const WaitingScope&) = delete;
    WaitingScope& operator=(const WaitingScope&) = delete;
    ~WaitingScope()
    {
        if (m_model)
            m_model->stopWaiting(m_waiting);
    }

private:
    QPointer<MarketWindowViewModel> m_model;
    Waiting m_waiting;
};

// --- lists and commands -------------------------------------------------------------------

QAbstractItemModel* MarketWindowViewModel::currentOrdersModel() const
{
    return m_currentOrders.get();
}

QAbstractItemModel* MarketWindowViewModel::unacceptedOrdersModel() const
{
    return m_unacceptedOrders.get();
}

QAbstractItemModel* MarketWindowViewModel::tradesModel() const
{
    return m_trades.get();
}

QAbstractItemModel* MarketWindowViewModel::draftsModel() const
{
    return m_drafts.get();
}

QList<OwnOrderViewModel*> MarketWindowViewModel::currentOrders() const
{
    return itemsOf(*m_currentOrders, &OrderCardRow::card);
}

QList<OwnOrderViewModel*> MarketWindowViewModel::unacceptedOrders() const
{
    return itemsOf(*m_unacceptedOrders, &OrderCardRow::card);
}

QList<TradeViewModel*> MarketWindowViewModel::trades() const
{
    return itemsOf(*m_trades, &TradeCardRow::trade);
}

QList<DraftOrderViewModel*> MarketWindowViewModel::drafts() const
{
    return itemsOf(*m_drafts, &DraftRow::draft);
}

AsyncCommand* MarketWindowViewModel::cancelCommand()
{
    // Built on first use and then kept. The window is the command's parent, so the captured this
    // does not outlive the window through it.
    if (!m_cancelCommand) {
        m_cancelCommand = itemCommand<OwnOrderViewModel>(
            this, [this](QPointer<OwnOrderViewModel> card) { return cancelAsync(card); });
    }
    return m_cancelCommand;
}

AsyncCommand* MarketWindowViewModel::sendDraftCommand()
{
    if (!m_sendDraftCommand) {
        m_sendDraftCommand = itemCommand<DraftOrderViewModel>(
            this, [this](QPointer<DraftOrderViewModel> draft) { return sendDraftAsync(draft); });
    }
    return m_sendDraftCommand;
}

RelayCommand* MarketWindowViewModel::removeDraftCommand()
{
    if (!m_removeDraftCommand) {
        // A plain command, as removing a draft waits on nothing. A parameter that is not a draft
        // becomes null, which removeDraft ignores.
        m_removeDraftCommand = new RelayCommand(
            [this](const QVariant& parameter) {
                removeDraft(qobject_cast<DraftOrderViewModel*>(parameter.value<QObject*>()));
            },
            {}, this);
    }
    return m_removeDraftCommand;
}

// --- sending --------------------------------------------------------------------------------

Decimal MarketWindowViewModel::snapPrice(const Decimal& price, StockSide side) const
{
    // Without ticks there is nothing to snap to, so the price goes through as given. With ticks at
    // 2.00 and 2.02, a price of 2.01 becomes 2.02 for a back and 2.00 for a lay.
    if (!m_ladder || m_ladder->isEmpty())
        return price;
    // A back takes the lowest tick at or above the price, a lay the highest at or below.
    return m_ladder->snap(price, side != StockSide::Back);
}

// Sends one order and sorts the venue's answer. While the window lives, an exception, no answer or
// the unknown-error code ends as Unconfirmed, since the order may have reached the venue; a plain
// refusal ends as Rejected, and the rest as Placed. Callers rely on the difference: a rejected
// draft stays to be sent again, an unconfirmed one does not. The strings are taken by value
// because the coroutine needs them after its waits, when the caller's own may be gone.
QCoro::Task<MarketWindowViewModel::SendOutcome>
MarketWindowViewModel::sendOrderAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                      Decimal price, Decimal size, bool keepInPlay)
{
    // Cleared before anything can fail, so that replaceOrderAsync and hedgeAsync cannot take an
    // earlier order's id for the result of this send.
    m_lastOrderId.reset();
    // The local copy keeps the exchange object alive across the wait, even if m_stock is changed
    // meanwhile.
    const std::shared_ptr<IStock> stock = m_stock;
    if (!stock)
        co_return SendOutcome::Rejected;
    // Stops zero and negative values before a placeholder is shown or the venue is called.
    if (price.sign() <= 0 || size.sign() <= 0) {
        notify(static_cast<int>(NotificationType::Warning), m_context.loc.t(u"Order_BadOrder_Title"_s),
               m_context.loc.t(u"Order_BadOrder_Body"_s));
        co_return SendOutcome::Rejected;
    }
    const Decimal snapped = snapPrice(price, side);
    // Taken before the first wait. After each wait the window may have been deleted, and members
    // may be touched only while this is not null.
    QPointer<MarketWindowViewModel> self(this);
    WaitingScope waiting(*this, startWaiting(outcomeId, outcomeTitle, side, snapped, size));

    StockOrderRequest request;
    request.marketId = m_marketId;
    request.runnerId = outcomeId;
    request.side = side;
    request.price = snapped;
    request.size = size;
    // A flag goes out only where the exchange supports it. Keep in play comes from the caller, as
    // a draft has its own, while cancel unmatched is the window's choice.
    request.keepInPlay = keepInPlay && stock->supports(StockCapability::KeepInPlay);
    request.cancelUnmatched = m_cancelUnmatched && stock->supports(StockCapability::CancelUnmatched);

    StockOrderPtr order;
    std::optional<QString> failure;
    try {
        order = co_await stock->placeOrderAsync(request, {});
    } catch (const std::exception& e) {
        if (self)
            logger().error(e, u"Failed to send order on {0}", request.marketId);
        // The text is only stored here, because C++ does not allow co_await inside a catch block
        // and the handling of an unconfirmed send has to be awaited.
        failure = errorText(e);
    }
    if (!self)
        co_return failure ? SendOutcome::Unconfirmed : SendOutcome::Rejected;
    if (failure)
        co_return co_await unconfirmedAsync(failure);
    if (!order)
        co_return co_await unconfirmedAsync(std::nullopt);
    // Must come before the refused test, which takes a non-empty error code for a refusal. In the
    // other order, a send of unknown fate would read as Rejected and its draft would stay to be
    // sent twice.
    if (order->errorCode == StockOrder::kUnknownError)
        co_return co_await unconfirmedAsync(order->error);

    if (refused(*order)) {
        play(AppSound::OrderFailed);
        QString body = refusalText(*order);
        // The venue may refuse with neither text nor code; the notice then uses a general sentence
        // instead of an empty body.
        if (body.isEmpty())
            body = m_context.loc.t(u"Order_Rejected_Body"_s);
        notify(static_cast<int>(NotificationType::Error), m_context.loc.t(u"Order_Rejected_Title"_s),
               body);
        co_return SendOutcome::Rejected;
    }

    // The answer may name another runner than the one asked for. The caller's title would then be
    // wrong, so it is looked up again, with the venue's own title as the second choice.
    const QString outcome = order->runnerId.isEmpty() ? outcomeId : order->runnerId;
    const QString title = outcome == outcomeId
                              ? outcomeTitle
                              : titleFor(outcome, order->runnerTitle);
    // The card is made from the answer itself, without waiting for the order stream. A later
    // update of this order goes through upsert as well, and show reuses the card that has the same
    // key.
    upsert(order->id, outcome, title, order->side, order->price, order->size,
           order->remaining.value_or(Decimal()), order->status);
    m_lastOrderId = order->id;
    m_context.ownState.invalidate();
    // The order is placed whatever the balance read does: a failure here must not read as a
    // failed send, or a draft would stay to be sent twice.
    const Logger log = logger();
    // The logger was copied before this wait so that the handler can write its line without
    // touching the window, which may be gone by then.
    try {
        co_await refreshBalanceAsync();
    } catch (const std::exception& e) {
        log.warn(e, u"Failed to refresh the balance after order {0}", order->id);
    }
    co_return SendOutcome::Placed;
}

// Handles a send whose fate is unknown: it warns the user, then reloads the own orders and fills,
// so that an order which did reach the venue gets its card. The result is Unconfirmed whether or
// not the reload works, because a failed reload says nothing about the order.
QCoro::Task<MarketWindowViewModel::SendOutcome>
MarketWindowViewModel::unconfirmedAsync(std::optional<QString> detail)
{
    const bool hasDetail = detail && !detail->isEmpty();
    logger().warn(u"Order outcome unknown on {0}: {1}", m_marketId,
                  hasDetail ? *detail : u"no detail"_s);
    play(AppSound::OrderFailed);
    notify(static_cast<int>(NotificationType::Warning), m_context.loc.t(u"Order_Unconfirmed_Title"_s),
           hasDetail ? m_context.loc.t(u"Order_Unconfirmed_Detail"_s, *detail)
                     : m_context.loc.t(u"Order_Unconfirmed_Body"_s));
    QPointer<MarketWindowViewModel> self(this);
    // Copied for the handler below, which may run when the window and its members are gone.
    const QString marketId = m_marketId;
    const Logger log = logger();
    m_context.ownState.invalidate();
    try {
        co_await loadOwnStateAsync();
        if (self)
            co_await refreshBalanceAsync();
    } catch (const std::exception& e) {
        log.error(e, u"Failed to reconcile after an unconfirmed order on {0}", marketId);
    }
    co_return SendOutcome::Unconfirmed;
}

// Makes the placeholder card that stands for a send while the market's delay runs. In a market
// without a delay, or with one of 0 or less, it returns an empty Waiting, which stopWaiting passes
// over.
MarketWindowViewModel::Waiting MarketWindowViewModel::startWaiting(const QString& outcomeId,
                                                                   const QString& outcomeTitle,
                                                                   StockSide side,
                                                                   const Decimal& price,
                                                                   const Decimal& size)
{
    Waiting waiting;
    if (!m_market->delay || *m_market->delay <= 0)
        return waiting;
    // The card has a made-up id and is kept out of m_cards and m_cardOrder, so cancelById,
    // findHedge and matchOwn cannot take it for a real order.
    auto* card = new OwnOrderViewModel(OwnOrderViewModel::newWaitingId(), outcomeId, outcomeTitle,
                                       QString(), side, true, this);
    card->setPrice(price);
    card->setSize(size);
    card->setSizeRemaining(size);
    card->setStatus(StockOrderStatus::Pending);
    card->setDelayLeft(*m_market->delay);
    waiting.card = card;
    waiting.timer = std::make_shared<ClockTimer>(m_context.clock);
    countDown(waiting.timer.get(), card);
    setMembership(*m_unacceptedOrders, card, true);
    syncOrderCard(card, true);
    return waiting;
}

// Each tick arms the next one. A delay of 5 shows 4 after one second and 0 after five; it then
// stays at 0 while the ticks go on until stopWaiting stops the timer, since the venue may answer
// later than the delay.
void MarketWindowViewModel::countDown(ClockTimer* timer, QPointer<OwnOrderViewModel> card)
{
    // The timer belongs to the send's handle, which stops it before it goes.
    timer->start(kDelayTickMs, [this, timer, card] {
        // With the card gone no further tick is armed, and the countdown ends by itself.
        if (!card)
            return;
        if (card->delayLeft() > 0)
            card->setDelayLeft(card->delayLeft() - 1);
        countDown(timer, card);
    });
}

void MarketWindowViewModel::stopWaiting(Waiting& waiting)
{
    if (!waiting.card)
        return;
    // The timer stops first, so that no tick runs for a card that is being taken down.
    waiting.timer->stop();
    OwnOrderViewModel* card = waiting.card;
    // Cleared so that a second call with the same handle does nothing.
    waiting.card = nullptr;
    setMembership(*m_unacceptedOrders, card, false);
    syncOrderCard(card, false);
    // Deleted from the event loop rather than at once, as a view may still be using the card while
    // the row removal is handled.
    card->deleteLater();
}

// --- moving and greening up -------------------------------------------------------------------

QCoro::Task<bool> MarketWindowViewModel::moveOrderAsync(QString orderId, Decimal price)
{
    // Passing no side and no size means the order keeps its side and moves with what is still
    // unmatched.
    co_return co_await replaceOrderAsync(std::move(orderId), price, std::nullopt, std::nullopt);
}

// Moves an order by cancelling it and sending a new one, so the moved order has a new id, left in
// m_lastOrderId. The result is true only if the new order was placed. Once the cancel has gone
// through the old order is not restored, which is why the later failures are told to the user.
QCoro::Task<bool> MarketWindowViewModel::replaceOrderAsync(QString orderId, Decimal newPrice,
                                                           std::optional<StockSide> side,
                                                           std::optional<Decimal> size)
{
    const std::shared_ptr<IStock> stock = m_stock;
    // While one replacement waits for its cancel, a second call returns false without a notice;
    // otherwise two quick moves could both cancel and resend the same order.
    if (!stock || m_replacing)
        co_return false;
    QPointer<OwnOrderViewModel> card = m_cards.value(orderId);
    if (!card || !card->isWorking() || card->sizeRemaining().sign() <= 0) {
        logger().debug(u"ACT Replace {0} skipped: known={1} working={2}", orderId, card != nullptr,
                       card ? (card->isWorking() ? u"True"_s : u"False"_s) : QString());
        co_return false;
    }
    // An absent side or size is taken from the card, so a plain move and a hedge change share the
    // steps below.
    const StockSide newSide = side.value_or(card->side());
    const Decimal newSize = size.value_or(card->sizeRemaining());
    // Snapped for the new side, not the card's, because a back rounds up to a tick and a lay
    // rounds down.
    const Decimal price = snapPrice(newPrice, newSide);
    // Compared after snapping: a price that falls back on the order's own tick, with side and size
    // the same, must not cancel a resting order for nothing.
    if (price.sign() <= 0 || (price == card->price() && newSide == card->side() &&
                              newSize == card->sizeRemaining())) {
        logger().debug(u"ACT Replace {0} skipped: price={1} side={2} size={3} unchanged or bad",
                       orderId, price, newSide, newSize);
        co_return false;
    }
    logger().debug(u"ACT Replace {0} {1}@{2} size={3} -> {4}@{5} size={6}", orderId, card->side(),
                   card->price(), card->sizeRemaining(), newSide, price, newSize);
    // The outcome is copied because the card may be deleted during the cancel, and the resend
    // still needs it.
    const QString outcomeId = card->outcomeId();
    const QString outcomeTitle = card->outcomeTitle();
    // Fixed before the cancel, since the order stream and applyCancel may change the card's
    // remaining size meanwhile. The resend sum needs the figure that was true when the new size
    // was chosen.
    const Decimal remainingAtDecision = card->sizeRemaining();
    // A copy of an order on another outcome is moved by cancelling the order it copies.
    const QString cancelId = card->cancelId();
    QPointer<MarketWindowViewModel> self(this);
    m_replacing = true;

    StockOrderPtr answer;
    try {
        answer = co_await stock->cancelOrderAsync(cancelId, {});
    } catch (const std::exception& e) {
        if (!self)
            co_return false;
        m_replacing = false;
        logger().error(e, u"Failed to cancel order {0} while moving it", orderId);
        notify(static_cast<int>(NotificationType::Error), u"Move failed"_s, errorText(e));
        co_return false;
    }
    if (!self)
        co_return false;
    // Released as soon as the cancel has ended, as the handler above also does; left set, it would
    // turn down later moves.
    m_replacing = false;
    // A missing answer is replaced by a refused one, so the steps below can read it without
    // testing for null.
    if (!answer)
        answer = std::make_shared<StockOrder>(StockOrder::refused(QString(), QString()));
    logger().debug(u"ACT Replace {0} cancel -> {1} remaining={2}", orderId, answer->status,
                   answer->remaining ? answer->remaining->toString() : QString());
    if (refused(*answer)) {
        // The venue refused the cancel: the order still rests as it was, and nothing is sent.
        notify(static_cast<int>(NotificationType::Error), u"Move failed"_s, refusalText(*answer));
        co_return false;
    }
    m_context.ownState.invalidate();
    // The card may be null by now, which applyCancel accepts; the outcome is passed separately so
    // that it is recomputed in that case too.
    applyCancel(card, *answer, outcomeId);

    // Resend only what the cancel took off the book; what matched meanwhile stays matched.
    Decimal cancelled;
    // The venue's own figure of what was taken off is preferred. Without it, a Cancelled status
    // counts as the whole remaining size; with another status the amount stays 0 and nothing is
    // resent.
    if (answer->closed)
        cancelled = *answer->closed;
    else if (answer->status == StockOrderStatus::Cancelled)
        cancelled = remainingAtDecision;
    // With 10 remaining and 7 cancelled, 3 were matched meanwhile. A move of 10 then resends 10 -
    // (10 - 7) = 7, and a hedge changed to 20 resends 17, so the matched part is not ordered
    // twice.
    const Decimal resend = newSize - (remainingAtDecision - cancelled);
    if (cancelled.sign() <= 0 || resend.sign() <= 0) {
        notify(static_cast<int>(NotificationType::Warning), m_context.loc.t(u"Order_MoveFailed_Title"_s),
               m_context.loc.t(u"Order_MoveFailed_Body"_s));
        co_return false;
    }

    SendOutcome sent =
        co_await sendOrderAsync(outcomeId, outcomeTitle, newSide, price, resend, false);
    if (!self)
        co_return sent == SendOutcome::Placed;
    logger().debug(u"ACT Replace {0} resend -> {1} id={2}", orderId, outcomeName(sent),
                   idOrDash(m_lastOrderId));
    if (sent == SendOutcome::Placed)
        co_return true;
    // Only a rejection is told here. For an unconfirmed send unconfirmedAsync has already given
    // its own notice, and to say the order was not moved could be untrue.
    if (sent == SendOutcome::Rejected) {
        notify(static_cast<int>(NotificationType::Warning), m_context.loc.t(u"Order_NotMoved_Title"_s),
               m_context.loc.t(u"Order_NotMoved_Body"_s));
    }
    co_return false;
}

// Changes the outcome's working hedge if findHedge knows one, else sends a new order. A placed
// order's id is kept in m_hedges under the outcome, so the next call moves that order instead of
// adding a second one beside it.
QCoro::Task<bool> MarketWindowViewModel::hedgeAsync(QString outcomeId, QString outcomeTitle,
                                                    StockSide side, Decimal price, Decimal size)
{
    const std::optional<QString> existing = findHedge(outcomeId, side);
    logger().debug(u"ACT Hedge outcome={0} side={1} price={2} size={3} existing={4}", outcomeId,
                   side, price, size, idOrDash(existing));
    QPointer<MarketWindowViewModel> self(this);
    if (existing) {
        bool moved = co_await replaceOrderAsync(*existing, price, side, size);
        if (!self)
            co_return moved;
        logger().debug(u"ACT Hedge replace old={0} moved={1} new={2}", *existing, moved,
                       idOrDash(m_lastOrderId));
        // If the change fails the old id stays in m_hedges. That does no harm when its order was
        // cancelled, because findHedge tests that the order still works before using it.
        if (moved && m_lastOrderId)
            m_hedges.insert(outcomeId, *m_lastOrderId);
        co_return moved;
    }
    SendOutcome sent = co_await sendOrderAsync(outcomeId, outcomeTitle, side, price, size, false);
    if (!self)
        co_return sent == SendOutcome::Placed;
    logger().debug(u"ACT Hedge send outcome={0} result={1} id={2}", outcomeId, outcomeName(sent),
                   idOrDash(m_lastOrderId));
    if (sent == SendOutcome::Placed && m_lastOrderId) {
        m_hedges.insert(outcomeId, *m_lastOrderId);
        co_return true;
    }
    co_return false;
}

// The remembered hedge comes first, whatever its side, as hedgeAsync passes the new side to the
// replacement. Failing that, the earliest card on the same outcome and side that still rests with
// size left is taken, so an order not sent as a hedge, such as one loaded with the own state, can
// be taken over as one.
std::optional<QString> MarketWindowViewModel::findHedge(const QString& outcomeId,
                                                        StockSide side) const
{
    const auto hedge = m_hedges.constFind(outcomeId);
    if (hedge != m_hedges.cend() && isWorkingOrder(hedge.value()))
        return hedge.value();
    for (const OwnOrderViewModel* card : m_cardOrder) {
        if (card->outcomeId() == outcomeId && card->side() == side && isResting(card->status()) &&
            card->sizeRemaining().sign() > 0)
            return card->orderId();
    }
    return std::nullopt;
}

bool MarketWindowViewModel::isWorkingOrder(const QString& orderId) const
{
    // An id without a card gives null here and so counts as not working.
    const OwnOrderViewModel* card = m_cards.value(orderId);
    return card && card->isWorking() && card->sizeRemaining().sign() > 0;
}

// --- cancelling -------------------------------------------------------------------------------

QCoro::Task<void> MarketWindowViewModel::cancelAsync(QPointer<OwnOrderViewModel> card)
{
    const std::shared_ptr<IStock> stock = m_stock;
    if (!stock || !card)
        co_return;
    // Copied before the wait, after which the card may no longer exist.
    const QString orderId = card->orderId();
    const QString outcomeId = card->outcomeId();
    QPointer<MarketWindowViewModel> self(this);
    StockOrderPtr answer;
    try {
        // The cancel id is used rather than the card's own, because a card that copies an order on
        // another outcome has to cancel the order it copies.
        answer = co_await stock->cancelOrderAsync(card->cancelId(), {});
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
    // No answer is treated like a refusal: the card keeps its status and size, and the notice then
    // has no venue text.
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

// Brings a card in line with an accepted cancel, for both cancelAsync and a move. The card may be
// null if it was deleted during the wait; the outcome is recomputed all the same. An answer
// without a remaining size leaves the card's figure as it was.
void MarketWindowViewModel::applyCancel(OwnOrderViewModel* card, const StockOrder& answer,
                                        const QString& outcomeId)
{
    if (card) {
        card->setStatus(answer.status);
        if (answer.remaining)
            card->setSizeRemaining(*answer.remaining);
        // Called after both values are set, since it picks the lists by status and its sound test
        // also compares the remaining size.
        reclassify(card);
    }
    recomputeOutcome(outcomeId);
}

void MarketWindowViewModel::cancelById(const QString& orderId)
{
    OwnOrderViewModel* card = m_cards.value(orderId);
    if (!card)
        return;
    // Starts the cancel without waiting for it, so the caller gets no result; a refusal reaches
    // the user through the notice in cancelAsync.
    detach(cancelAsync(card), u"MarketWindowViewModel::cancelById"_s, logger());
}

// --- drafts -----------------------------------------------------------------------------------

DraftOrderViewModel* MarketWindowViewModel::addDraft(const QString& outcomeId, StockSide side,
                                                     const Decimal& price)
{
    // The draft starts with the default stake, and its title falls back to the outcome's id if
    // none is known. The window is its parent, so the returned pointer is not the caller's to
    // delete.
    auto* draft =
        new DraftOrderViewModel(outcomeId, titleFor(outcomeId, std::nullopt), side, price,
                                defaultStake(), this);
    m_drafts->insert(0, DraftRow{draft});
    return draft;
}

// Sends a draft and marks it busy meanwhile. A placed or unconfirmed draft is removed, because an
// unconfirmed order may exist at the venue and a second send could double it; a rejected one stays
// so that it can be corrected.
QCoro::Task<void> MarketWindowViewModel::sendDraftAsync(QPointer<DraftOrderViewModel> draft)
{
    if (!draft)
        co_return;
    QPointer<MarketWindowViewModel> self(this);
    draft->setIsBusy(true);
    SendOutcome sent = SendOutcome::Rejected;
    std::exception_ptr error;
    try {
        sent = co_await sendOrderAsync(draft->outcomeId(), draft->outcomeTitle(), draft->side(),
                                       draft->price(), draft->stake(), draft->keepInPlay());
    } catch (...) {
        // Held back so that the busy mark is cleared before the error goes on to the caller.
        error = std::current_exception();
    }
    if (self && draft && !error && sent != SendOutcome::Rejected)
        removeDraft(draft);
    // Still valid after removeDraft, which only schedules the deletion; the pointer is null if the
    // draft was deleted during the send.
    if (draft)
        draft->setIsBusy(false);
    if (error)
        std::rethrow_exception(error);
}

void MarketWindowViewModel::removeDraft(DraftOrderViewModel* draft)
{
    if (!draft)
        return;
    const QList<DraftRow>& rows = m_drafts->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].draft == draft) {
            // The row goes before the draft is deleted, so the list does not hold a dangling
            // pointer. The loop must end here, because the removal has shifted the rows it walks.
            m_drafts->remove(i);
            draft->deleteLater();
            return;
        }
    }
}

// --- own orders and fills ---------------------------------------------------------------------

bool MarketWindowViewModel::isKnownOrder(const QString& orderId) const
{
    return m_cards.contains(orderId);
}

OwnOrderViewModel* MarketWindowViewModel::card(const QString& key) const
{
    return m_cards.value(key);
}

// Looks in turn at the window's outcomes, a fallback that is not empty, and the id itself.
QString MarketWindowViewModel::titleFor(const QString& outcomeId,
                                        const std::optional<QString>& fallback) const
{
    for (const OutcomeOption& outcome : m_outcomes) {
        if (outcome.id == outcomeId)
            return outcome.title;
    }
    if (fallback && !fallback->isEmpty())
        return *fallback;
    return outcomeId;
}

// Decides whether trade cards show their details. With no active session the kind is unknown and
// they are shown; a known kind other than Polymarket hides them.
bool MarketWindowViewModel::supportsDetail() const
{
    const std::optional<StockType> kind = m_context.currentKind();
    return !kind || *kind == StockType::Polymarket;
}

// Brings the own-state snapshot into the window. It can run again, as it does after an unconfirmed
// send, without doubling anything: orders reuse the card with the same key, and fills already in
// m_seenFills are skipped.
QCoro::Task<void> MarketWindowViewModel::loadOwnStateAsync()
{
    QPointer<MarketWindowViewModel> self(this);
    OwnStatePtr state = co_await m_context.ownState.snapshotAsync({});
    if (!self)
        co_return;
    // A missing snapshot is read as an empty one, so the loops below are passed over and priming
    // still ends.
    if (!state)
        state = OwnState::empty();
    for (const StockOrderPtr& order : state->orders) {
        if (!order || !belongsHere(order->runnerId))
            continue;
        // An order that reports no remaining size counts as wholly unmatched: a size of 10 gives
        // 10 remaining.
        upsert(order->id, order->runnerId, titleFor(order->runnerId, order->runnerTitle),
               order->side, order->price, order->size, order->remaining.value_or(order->size),
               order->status);
    }
    for (const StockTradePtr& trade : state->trades) {
        if (!trade || !belongsHere(trade->runnerId) || m_seenFills.contains(trade->id))
            continue;
        // The set is shared with appendTrades, so a fill that comes both in the snapshot and on
        // the stream under one id is filed once.
        m_seenFills.insert(trade->id);
        logger().debug(u"PRIME trade {0} price={1} size={2} fee={3} maker={4} at={5}", trade->id,
                       trade->price, trade->size, trade->fee, trade->isMaker,
                       trade->time ? trade->time->toString(Qt::ISODateWithMs) : QString());
        addTrade({trade->id, trade->runnerId, titleFor(trade->runnerId, trade->runnerTitle),
                  trade->side, trade->isMaker, trade->feeKnown, trade->price, trade->size,
                  trade->fee, trade->time});
        recomputeOutcome(trade->runnerId);
    }
    // Sounds start from here. The orders loaded while this was set were noted by announce but not
    // played, so opening a window on older orders stays silent.
    m_priming = false;
}

// Takes one order update from the stream. A known order gets the new figures but keeps its
// outcome, title and side. An unknown one gets a card only if it rests with size left and its side
// and runner are given; an unseen order that arrives as Matched gets no order card, though its
// fills are still handed on.
void MarketWindowViewModel::applyOrder(const StockOrderUpdate& update)
{
    if (const OwnOrderViewModel* known = m_cards.value(update.id)) {
        upsert(known->orderId(), known->outcomeId(), known->outcomeTitle(), known->side(),
               update.price, update.size, update.remaining, update.status);
    } else if (update.side && !update.runnerId.isEmpty() && update.remaining.sign() > 0 &&
               (update.status == StockOrderStatus::Unmatched ||
                update.status == StockOrderStatus::PartiallyMatched)) {
        upsert(update.id, update.runnerId, titleFor(update.runnerId, std::nullopt), *update.side,
               update.price, update.size, update.remaining, update.status);
    }
    // Runs after the upsert, because it looks for the order's card, which may have been made just
    // above.
    appendTrades(update);
}

// Files an update's new fills under the outcome of the order they belong to. If that order has no
// card, matchOwn looks for a likely one by runner and price; if that fails too, the update's own
// runner id is used. Fills of an outcome outside this window are dropped.
void MarketWindowViewModel::appendTrades(const StockOrderUpdate& update)
{
    if (update.fills.isEmpty())
        return;
    const OwnOrderViewModel* owner = m_cards.value(update.id);
    if (!owner)
        owner = matchOwn(update.runnerId, update.price);
    const QString outcome = owner ? owner->outcomeId() : update.runnerId;
    if (outcome.isEmpty() || !belongsHere(outcome))
        return;
    bool added = false;
    for (const StockOrderTrade& fill : update.fills) {
        if (m_seenFills.contains(fill.id))
            continue;
        // Noted before the card is made, as addTrade itself does not test for repeats.
        m_seenFills.insert(fill.id);
        const StockSide side =
            fill.side ? *fill.side : (owner ? owner->side() : StockSide::Back);
        addTrade({fill.id, outcome, owner ? owner->outcomeTitle() : titleFor(outcome, std::nullopt),
                  side, fill.isMaker, fill.feeKnown, fill.price, fill.size, fill.fee, fill.time});
        logger().debug(u"LIVE trade {0} price={1} size={2} fee={3} maker={4} at={5}", fill.id,
                       fill.price, fill.size, fill.fee, fill.isMaker,
                       fill.time ? fill.time->toString(Qt::ISODateWithMs) : QString());
        added = true;
    }
    if (added)
        recomputeOutcome(outcome);
}

// Finds the likeliest own order for a fill: a card at the exact price, else the earliest one on
// the outcome. With cards made at 0.40 and then 0.45, a fill at 0.45 finds the second and a fill
// at 0.50 the first. An empty outcome matches nothing.
OwnOrderViewModel* MarketWindowViewModel::matchOwn(const QString& outcomeId,
                                                   const Decimal& price) const
{
    if (outcomeId.isEmpty())
        return nullptr;
    OwnOrderViewModel* sameOutcome = nullptr;
    for (OwnOrderViewModel* card : m_cardOrder) {
        if (card->outcomeId() != outcomeId)
            continue;
        if (card->price() == price)
            return card;
        if (!sameOutcome)
            sameOutcome = card;
    }
    return sameOutcome;
}

// The common way into the cards for orders from sends, the snapshot and the stream. The market
// files the order and returns the entries it shows as, each with its own card key and runner, so
// one order can have cards on several outcomes. The order's id goes along to show as the source of
// each card.
void MarketWindowViewModel::upsert(const QString& key, const QString& outcomeId,
                                   const QString& outcomeTitle, StockSide side,
                                   const Decimal& price, const Decimal& size,
                                   const Decimal& remaining, StockOrderStatus status)
{
    auto order = std::make_shared<StockOrder>();
    order->id = key;
    order->marketId = m_marketId;
    order->runnerId = outcomeId;
    order->runnerTitle = outcomeTitle;
    order->side = side;
    order->price = price;
    order->size = size;
    order->remaining = remaining;
    order->status = status;
    const QList<StockOrderSpread> entries = m_market->apply(order);
    for (const StockOrderSpread& entry : entries)
        show(entry.key, key, *entry.runner, *entry.order);
}

// Makes a card the first time its key is seen and updates it in place afterwards, so pointers that
// views hold stay good. Outcome, title and side are fixed when the card is made; price, size,
// remaining size and status follow the order.
void MarketWindowViewModel::show(const QString& cardKey, const QString& sourceKey,
                                 const StockRunner& runner, const StockOrder& order)
{
    OwnOrderViewModel* card = m_cards.value(cardKey);
    if (!card) {
        card = new OwnOrderViewModel(cardKey, runner.id, runnerTitle(runner), sourceKey,
                                     order.side, false, this);
        m_cards.insert(cardKey, card);
        // Both containers must be filled together: m_cards finds a card by key, while m_cardOrder
        // keeps the order of arrival that findHedge and matchOwn depend on.
        m_cardOrder.append(card);
    }
    const Decimal remaining = order.remaining.value_or(Decimal());
    logger().debug(u"ACT Upsert key={0} source={1} outcome={2} side={3} price={4} size={5} "
                   u"left={6} status={7}",
                   cardKey, sourceKey, runner.id, order.side, order.price, order.size, remaining,
                   order.status);
    card->setPrice(order.price);
    card->setSize(order.size);
    card->setSizeRemaining(remaining);
    card->setStatus(order.status);
    // Must follow the setters above: it sorts the card by its status and compares the remaining
    // size for the sound, so an earlier call would work on old figures.
    reclassify(card);
    recomputeOutcome(runner.id);
}

// Sorts a card by status: Unmatched and PartiallyMatched go to the current orders, Pending and
// Failed to the unaccepted ones, and others such as Matched or Cancelled to neither. A card that
// leaves both lists stays in m_cards, so a later update still finds it.
void MarketWindowViewModel::reclassify(OwnOrderViewModel* card)
{
    const StockOrderStatus status = card->status();
    const bool current =
        status == StockOrderStatus::Unmatched || status == StockOrderStatus::PartiallyMatched;
    const bool unaccepted =
        status == StockOrderStatus::Pending || status == StockOrderStatus::Failed;
    // A mirror card repeats an order that has its own card, so it is kept out of the lists, where
    // the order would otherwise stand twice; syncOrderCard still hears of it.
    if (!card->isMirror()) {
        setMembership(*m_currentOrders, card, current);
        setMembership(*m_unacceptedOrders, card, unaccepted);
    }
    syncOrderCard(card, current || unaccepted);
    announce(*card);
}

// Makes the list agree with `member` and does nothing if it already does, so a repeated update
// neither doubles a card nor moves it. A new card goes on top.
void MarketWindowViewModel::setMembership(ObjectListModel<OrderCardRow>& list,
                                          OwnOrderViewModel* card, bool member)
{
    const QList<OrderCardRow>& rows = list.rows();
    int at = -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].card == card) {
            at = i;
            break;
        }
    }
    if (member && at < 0)
        list.insert(0, OrderCardRow{card});
    else if (!member && at >= 0)
        list.remove(at);
}

void MarketWindowViewModel::announce(const OwnOrderViewModel& card)
{
    // Mirrors are left out so that an order shown on several outcomes sounds once.
    if (card.isMirror())
        return;
    const StockOrderStatus status = card.status();
    const Decimal remaining = card.sizeRemaining();
    // A copy, because the insert below overwrites the stored entry that the iterator points to.
    std::optional<Announced> previous;
    const auto found = m_announced.constFind(card.orderId());
    if (found != m_announced.cend())
        previous = found.value();
    // Stored before the priming test, so that orders loaded in silence become the base the next
    // change is compared with.
    m_announced.insert(card.orderId(), Announced{status, remaining});
    if (m_priming)
        return;
    // The same state can arrive more than once, for example from the send's answer and then from
    // the stream, and must not sound again.
    if (previous && previous->status == status && previous->remaining == remaining)
        return;
    // A partly matched order counts as matched further only if less remains than before: from 10
    // to 4 plays the matched sound. One seen for the first time as partly matched has no earlier
    // figure and plays the placed sound instead.
    const bool matchedMore =
        (status == StockOrderStatus::PartiallyMatched && previous &&
         remaining < previous->remaining) ||
        status == StockOrderStatus::Matched;
    if (status == StockOrderStatus::Cancelled)
        play(AppSound::OrderCancelled);
    else if (status == StockOrderStatus::Failed)
        play(AppSound::OrderFailed);
    else if (matchedMore)
        play(AppSound::OrderMatched);
    else if ((status == StockOrderStatus::Unmatched ||
              status == StockOrderStatus::PartiallyMatched) &&
             !previous)
        play(AppSound::OrderPlaced);
}

void MarketWindowViewModel::play(AppSound sound)
{
    m_context.sounds.play(sound);
}

// Files one fill with the market and makes a trade card for each entry it returns, as a fill can
// show on several outcomes. The cards take their figures from the returned entry, not from `fill`.
// It does not test for repeats, so the callers put the id into m_seenFills first.
void MarketWindowViewModel::addTrade(const TradeViewModel::Fill& fill)
{
    auto trade = std::make_shared<StockTrade>();
    trade->id = fill.tradeId;
    trade->marketId = m_marketId;
    trade->runnerId = fill.outcomeId;
    trade->runnerTitle = fill.outcomeTitle;
    trade->side = fill.side;
    trade->price = fill.price;
    trade->size = fill.size;
    trade->fee = fill.fee;
    trade->feeKnown = fill.feeKnown;
    trade->isMaker = fill.isMaker;
    trade->time = fill.time;
    const QList<StockTradeSpread> entries = m_market->apply(trade);
    for (const StockTradeSpread& entry : entries) {
        const StockTrade& filed = *entry.trade;
        auto* card = new TradeViewModel(
            TradeViewModel::Fill{filed.id, entry.runner->id, runnerTitle(*entry.runner), filed.side,
                                 filed.isMaker, filed.feeKnown, filed.price, filed.size, filed.fee,
                                 filed.time},
            m_context.zone, this);
        record(card);
        recomputeOutcome(entry.runner->id);
    }
}

void MarketWindowViewModel::record(TradeViewModel* card)
{
    const bool details = supportsDetail();
    // Set before the card enters the list, so that a view which builds it on insertion already
    // finds the right details shown.
    card->setShows(details, details, details, details, details);
    m_trades->insert(0, TradeCardRow{card});
    onTradeAdded(card);
}

// Does nothing here; record calls it once the trade is in the list.
void MarketWindowViewModel::onTradeAdded(TradeViewModel*) {}

// Does nothing here; it is called with true while a card is to be shown and false when it goes,
// for placeholders and mirrors too.
void MarketWindowViewModel::syncOrderCard(OwnOrderViewModel*, bool) {}

} // namespace vexlane
