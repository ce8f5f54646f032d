// The sending half of a market window's order road: one order to the venue with its
// placeholder during a bet delay, the unconfirmed answer's re-read, and the drafts.
#include "app/windows/market/MarketWindowViewModel.h"

#include <utility>

#include <QPointer>

#include "app/localization/Loc.h"
#include "app/mvvm/ErrorText.h"
#include "app/services/IOwnStateService.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "themes/toast/INotificationShow.h"
#include "app/windows/market/MarketWindowOrderRoad.h"

using namespace Qt::StringLiterals;

namespace vexlane {

using namespace order_road;

namespace {

// One tick per second, as countDown takes one off the card's remaining delay at each tick.
constexpr qint64 kDelayTickMs = 1000;

} // namespace

/// Keeps a send's placeholder card up and the send counted until the send ends, however it
/// ends; nothing once the window has gone.
class MarketWindowViewModel::WaitingScope {
public:
    // Takes over the placeholder and counts the send at once, so every way out of placeAsync, an
    // exception included, is undone by the destructor.
    WaitingScope(MarketWindowViewModel& model, Waiting waiting)
        : m_model(&model), m_waiting(std::move(waiting))
    {
        ++model.m_sending;
    }
    // A copy would lower the send count twice and stop the same placeholder twice.
    WaitingScope(const WaitingScope&) = delete;
    WaitingScope& operator=(const WaitingScope&) = delete;
    ~WaitingScope()
    {
        // The placeholder is a child of the window and has gone with it, so there is nothing left
        // to take down.
        if (!m_model)
            return;
        --m_model->m_sending;
        m_model->stopWaiting(m_waiting);
    }

private:
    QPointer<MarketWindowViewModel> m_model;
    Waiting m_waiting;
};

// --- sending --------------------------------------------------------------------------------

Decimal MarketWindowViewModel::snapPrice(const Decimal& price, StockSide side) const
{
    // Without a ladder there are no ticks to snap to, and the price goes out as given.
    if (!m_ladder || m_ladder->isEmpty())
        return price;
    // A back takes the lowest tick at or above the price, a lay the highest at or below.
    return m_ladder->snap(price, side != StockSide::Back);
}

// Wraps placeAsync and remembers the order id. A send that was refused or left unconfirmed stores
// an empty id, so m_lastOrderId never keeps an older order's id after a newer send has ended.
QCoro::Task<MarketWindowViewModel::SendOutcome>
MarketWindowViewModel::sendOrderAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                      Decimal price, Decimal size, bool keepInPlay)
{
    QPointer<MarketWindowViewModel> self(this);
    const SendResult sent = co_await placeAsync(std::move(outcomeId), std::move(outcomeTitle), side,
                                                price, size, keepInPlay);
    if (self)
        m_lastOrderId = sent.orderId;
    co_return sent.outcome;
}

QCoro::Task<MarketWindowViewModel::SendResult>
MarketWindowViewModel::placeAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                  Decimal price, Decimal size, bool keepInPlay)
{
    const std::shared_ptr<IStock> stock = m_stock;
    if (!stock)
        co_return SendResult{};
    // Zero and negative values are turned down before the placeholder is made, so a bad order is
    // neither shown nor counted as a send.
    if (price.sign() <= 0 || size.sign() <= 0) {
        notify(static_cast<int>(NotificationType::Warning),
               m_context.loc.t(u"Order_BadOrder_Title"_s),
               m_context.loc.t(u"Order_BadOrder_Body"_s));
        co_return SendResult{};
    }
    const Decimal snapped = snapPrice(price, side);
    QPointer<MarketWindowViewModel> self(this);
    // Must stand before the first await, so the placeholder is up while the venue delays the bet.
    // It lives until the coroutine ends, which includes the re-read after an unconfirmed answer
    // and the balance read.
    WaitingScope waiting(*this, startWaiting(outcomeId, outcomeTitle, side, snapped, size));

    StockOrderRequest request;
    request.marketId = m_marketId;
    request.runnerId = outcomeId;
    request.side = side;
    request.price = snapped;
    request.size = size;
    // Both options are requested only where the venue supports them; otherwise they go out as
    // false.
    request.keepInPlay = keepInPlay && stock->supports(StockCapability::KeepInPlay);
    request.cancelUnmatched =
        cancelUnmatched() && stock->supports(StockCapability::CancelUnmatched);

    StockOrderPtr order;
    // The failure is kept as text because a catch block can't contain co_await, and
    // unconfirmedAsync has to be awaited.
    std::optional<QString> failure;
    try {
        order = co_await stock->placeOrderAsync(request, {});
    } catch (const std::exception& e) {
        if (self)
            logger().error(e, u"Failed to send order on {0}", request.marketId);
        failure = errorText(e);
    }
    if (!self)
        co_return SendResult{failure ? SendOutcome::Unconfirmed : SendOutcome::Rejected, {}};
    // An exception, an empty answer and the unknown error code all leave open whether the venue
    // took the order. They go to the re-read instead of being reported as a refusal.
    if (failure)
        co_return SendResult{co_await unconfirmedAsync(failure), {}};
    if (!order)
        co_return SendResult{co_await unconfirmedAsync(std::nullopt), {}};
    if (order->errorCode == StockOrder::kUnknownError)
        co_return SendResult{co_await unconfirmedAsync(order->error), {}};

    if (refused(*order)) {
        play(AppSound::OrderFailed);
        QString body = refusalText(*order);
        if (body.isEmpty())
            body = m_context.loc.t(u"Order_Rejected_Body"_s);
        notify(static_cast<int>(NotificationType::Error),
               m_context.loc.t(u"Order_Rejected_Title"_s), body);
        co_return SendResult{};
    }

    // The order stream may have run ahead of this answer: the book keeps what it told later,
    // and applies what it told of an order no card named yet over the answer.
    OwnOrderReport report = OwnOrderReport::of(OwnOrderReport::Source::Placement, *order);
    // An answer that names no outcome is taken to be for the one that was asked.
    if (report.outcomeId.isEmpty())
        report.outcomeId = outcomeId;
    report.outcomeTitle = report.outcomeId == outcomeId
                              ? outcomeTitle
                              : titleFor(report.outcomeId, order->runnerTitle);
    m_book->apply(report);
    // Keeps the flag as it was sent, not as it was asked: a wish the venue doesn't support is
    // stored as false.
    m_keptInPlay.insert(order->id, request.keepInPlay);
    m_context.ownState.invalidate();
    // The order is placed whatever the balance read does: a failure here must not read as a
    // failed send, or a draft would stay to be sent twice.
    const Logger log = logger();
    try {
        co_await refreshBalanceAsync();
    } catch (const std::exception& e) {
        log.warn(e, u"Failed to refresh the balance after order {0}", order->id);
    }
    // Only the local order is used here, as the window may have gone during the balance read.
    co_return SendResult{SendOutcome::Placed, order->id};
}

// Warns the user first, then re-reads orders, fills and balance to find out what happened. The
// result is Unconfirmed whatever the re-read shows, so sendDraftAsync drops the draft and the same
// order isn't sent twice from it.
QCoro::Task<MarketWindowViewModel::SendOutcome>
MarketWindowViewModel::unconfirmedAsync(std::optional<QString> detail)
{
    const bool hasDetail = detail && !detail->isEmpty();
    logger().warn(u"Order outcome unknown on {0}: {1}", m_marketId,
                  hasDetail ? *detail : u"no detail"_s);
    play(AppSound::OrderFailed);
    notify(static_cast<int>(NotificationType::Warning),
           m_context.loc.t(u"Order_Unconfirmed_Title"_s),
           hasDetail ? m_context.loc.t(u"Order_Unconfirmed_Detail"_s, *detail)
                     : m_context.loc.t(u"Order_Unconfirmed_Body"_s));
    QPointer<MarketWindowViewModel> self(this);
    // The market id and logger are copied because the catch below can run after the window has
    // gone.
    const QString marketId = m_marketId;
    const Logger log = logger();
    // Invalidated before the load, so that the snapshot is asked for after the send and not served
    // from an earlier state.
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

// Without a positive bet delay the handle stays empty: no card is shown, and stopWaiting has
// nothing to do. The placeholder goes straight into the unaccepted list and is not handed to the
// book.
MarketWindowViewModel::Waiting
MarketWindowViewModel::startWaiting(const QString& outcomeId, const QString& outcomeTitle,
                                    StockSide side, const Decimal& price, const Decimal& size)
{
    Waiting waiting;
    if (!m_market->delay || *m_market->delay <= 0)
        return waiting;
    auto* card = new OwnOrderViewModel(OwnOrderViewModel::newWaitingId(), outcomeId, outcomeTitle,
                                       QString(), side, true, this);
    card->setPrice(price);
    card->setSize(size);
    card->setSizeRemaining(size);
    card->setStatus(StockOrderStatus::Pending);
    card->setDelayLeft(*m_market->delay);
    waiting.card = card;
    // Held by shared pointer, so the raw pointer given to countDown stays valid when the handle is
    // moved into the WaitingScope.
    waiting.timer = std::make_shared<ClockTimer>(m_context.clock);
    countDown(waiting.timer.get(), card);
    setMembership(*m_unacceptedOrders, card, true);
    syncOrderCard(card, true);
    return waiting;
}

// Each tick starts the timer again for the next one. With a delay of 3 the card shows 3, 2, 1, 0
// and then stays at 0 until the send ends; a deleted card ends the chain.
void MarketWindowViewModel::countDown(ClockTimer* timer, QPointer<OwnOrderViewModel> card)
{
    // The timer belongs to the send's handle, which stops it before it goes.
    timer->start(kDelayTickMs, [this, timer, card] {
        if (!card)
            return;
        if (card->delayLeft() > 0)
            card->setDelayLeft(card->delayLeft() - 1);
        countDown(timer, card);
    });
}

// Stops the timer before the card goes, so no tick comes in between. Clearing the handle's card
// makes a second call do nothing, and deleteLater lets code still using the card finish first.
void MarketWindowViewModel::stopWaiting(Waiting& waiting)
{
    if (!waiting.card)
        return;
    waiting.timer->stop();
    OwnOrderViewModel* card = waiting.card;
    waiting.card = nullptr;
    setMembership(*m_unacceptedOrders, card, false);
    syncOrderCard(card, false);
    card->deleteLater();
}

// --- drafts -----------------------------------------------------------------------------------

DraftOrderViewModel* MarketWindowViewModel::addDraft(const QString& outcomeId, StockSide side,
                                                     const Decimal& price)
{
    auto* draft = new DraftOrderViewModel(outcomeId, titleFor(outcomeId, std::nullopt), side, price,
                                          defaultStake(), this);
    // The draft shares the win rule of the trade cards, so it reckons its result the same way.
    draft->setWinRule(winRule());
    m_drafts->insert(0, DraftRow{draft});
    return draft;
}

// Sends one draft and removes it unless the send was rejected or threw, so the user can correct it
// and try again. The busy flag is set before the first await and turns away a second run for the
// same draft.
QCoro::Task<void> MarketWindowViewModel::sendDraftAsync(QPointer<DraftOrderViewModel> draft)
{
    if (!draft || draft->isBusy())
        co_return;
    QPointer<MarketWindowViewModel> self(this);
    draft->setIsBusy(true);
    SendOutcome sent = SendOutcome::Rejected;
    std::exception_ptr error;
    try {
        // The values are copied when the call is made, so changing the draft during the send
        // doesn't alter the order.
        sent = co_await sendOrderAsync(draft->outcomeId(), draft->outcomeTitle(), draft->side(),
                                       draft->price(), draft->stake(), draft->keepInPlay());
    } catch (...) {
        // Held back so the busy flag is cleared first; it is rethrown at the end for the caller to
        // report.
        error = std::current_exception();
    }
    if (self && draft && !error && sent != SendOutcome::Rejected)
        removeDraft(draft);
    // Still valid after removeDraft, which only queues the deletion.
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
            // The row goes before the draft's deletion is queued, so the list never holds a dead
            // pointer. A draft that isn't listed is left alone.
            m_drafts->remove(i);
            draft->deleteLater();
            return;
        }
    }
}

} // namespace vexlane
