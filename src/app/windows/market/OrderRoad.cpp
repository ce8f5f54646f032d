#include "app/windows/market/OrderRoad.h"

#include <algorithm>
#include <utility>

#include "app/localization/Loc.h"
#include "app/mvvm/ErrorText.h"
#include "app/mvvm/UiExceptionSink.h"
#include "app/services/IBalanceService.h"
#include "app/services/IOwnStateService.h"
#include "app/services/ISoundService.h"
#include "app/settings/AppEnums.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/windows/market/OwnOrderLists.h"
#include "base/async/Async.h"
#include "net/MaskedError.h"
#include "stock/StockCancelReading.h"
#include "themes/toast/INotificationShow.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr qint64 kDelayTickMs = 1000;

/// The smallest stake a venue takes; less is the rounding of a venue's own units.
const Decimal kCent = Decimal::parse(u"0.01");

/// `amount` of an order in its own terms, in the terms of a card (its copy on another
/// outcome) that shows `cardLeft` where the order shows `sourceLeft`; `fallback` caps it
/// when neither shows anything left.
Decimal inCardTerms(const Decimal& amount, const Decimal& cardLeft, const Decimal& sourceLeft,
                    const Decimal& fallback)
{
    if (cardLeft == sourceLeft)
        return amount;
    if (sourceLeft.sign() <= 0 || cardLeft.sign() <= 0)
        return std::min(amount, fallback);
    return amount * cardLeft / sourceLeft;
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

/// Runs `task` to its end; what it throws goes to the UI's exception sink.
QCoro::Task<void> reported(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        UiExceptionSink::report(std::current_exception());
    }
}

/// A command that starts `run` with the item (a `Item` object) given as its parameter and
/// is free again at once: runs for different items go side by side, and each item shows
/// its own busy state while its run lasts.
template <typename Item, typename Run>
AsyncCommand* itemCommand(QObject* parent, Run run, QString origin, Logger logger)
{
    return new AsyncCommand(
        [run = std::move(run), origin = std::move(origin),
         logger = std::move(logger)](QVariant parameter) -> QCoro::Task<void> {
            detach(reported(run(QPointer<Item>(qobject_cast<Item*>(parameter.value<QObject*>())))),
                   origin, logger);
            co_return;
        },
        {}, parent);
}

/// Keeps every card of one venue order (its own and its copies) busy until the cancel of
/// that order ends, however it ends.
class CancellingScope {
public:
    CancellingScope(const OwnOrderBook& book, QString cancelId) : m_cancelId(std::move(cancelId))
    {
        for (OwnOrderViewModel* card : book.cards()) {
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

const EnumNames<OrderRoad::SendOutcome>& enumNames(OrderRoad::SendOutcome)
{
    static const EnumNames<OrderRoad::SendOutcome> names{
        {OrderRoad::SendOutcome::Placed, u"Placed"},
        {OrderRoad::SendOutcome::Rejected, u"Rejected"},
        {OrderRoad::SendOutcome::Unconfirmed, u"Unconfirmed"},
        {OrderRoad::SendOutcome::Busy, u"Busy"},
    };
    return names;
}

/// Keeps a send's placeholder card up and the send counted until the send ends, however it
/// ends; nothing once the window has gone.
class OrderRoad::WaitingScope {
public:
    WaitingScope(OrderRoad& road, Waiting waiting)
        : m_road(&road), m_owner(road.m_owner), m_waiting(std::move(waiting))
    {
        ++road.m_sending;
    }
    WaitingScope(const WaitingScope&) = delete;
    WaitingScope& operator=(const WaitingScope&) = delete;
    ~WaitingScope()
    {
        if (!m_owner)
            return;
        --m_road->m_sending;
        m_road->stopWaiting(m_waiting);
    }

private:
    OrderRoad* m_road;
    QPointer<QObject> m_owner;
    Waiting m_waiting;
};

/// Marks an outcome's green-up as on its way until the green-up ends, however it ends;
/// nothing once the window has gone.
class OrderRoad::GreeningScope {
public:
    GreeningScope(OrderRoad& road, QString outcomeId)
        : m_road(&road), m_owner(road.m_owner), m_outcomeId(std::move(outcomeId))
    {
        road.m_greening.insert(m_outcomeId);
        road.m_hooks.greeningChanged(m_outcomeId);
    }
    GreeningScope(const GreeningScope&) = delete;
    GreeningScope& operator=(const GreeningScope&) = delete;
    ~GreeningScope()
    {
        if (!m_owner)
            return;
        m_road->m_greening.remove(m_outcomeId);
        m_road->m_hooks.greeningChanged(m_outcomeId);
    }

private:
    OrderRoad* m_road;
    QPointer<QObject> m_owner;
    QString m_outcomeId;
};

OrderRoad::OrderRoad(StockMarketPtr market, OwnOrderLists& lists, QObject* owner,
                     IOwnStateService& ownState, IBalanceService& balance, ISoundService& sounds,
                     Loc& loc, Clock& clock, Hooks hooks)
    : m_market(std::move(market)), m_lists(lists), m_owner(owner), m_ownState(ownState),
      m_balance(balance), m_sounds(sounds), m_loc(loc), m_clock(clock),
      m_logger(u"Vexlane.App.Windows.OrderRoad"_s), m_hooks(std::move(hooks))
{
}

OrderRoad::~OrderRoad() = default;

// --- sending --------------------------------------------------------------------------------

Decimal OrderRoad::snapPrice(const Decimal& price, StockSide side) const
{
    const std::shared_ptr<const StockLadder> ladder = m_hooks.ladder();
    if (!ladder || ladder->isEmpty())
        return price;
    // A back takes the lowest tick at or above the price, a lay the highest at or below.
    return ladder->snap(price, side != StockSide::Back);
}

QCoro::Task<OrderRoad::SendOutcome> OrderRoad::sendOrderAsync(QString outcomeId,
                                                              QString outcomeTitle, StockSide side,
                                                              Decimal price, Decimal size)
{
    const SendResult sent =
        co_await placeAsync(std::move(outcomeId), std::move(outcomeTitle), side, price, size,
                            m_hooks.keepInPlay(), m_hooks.cancelUnmatched(), false);
    co_return sent.outcome;
}

QCoro::Task<OrderRoad::SendResult> OrderRoad::placeAsync(QString outcomeId, QString outcomeTitle,
                                                         StockSide side, Decimal price,
                                                         Decimal size, bool keepInPlay,
                                                         bool cancelUnmatched, bool asHeld)
{
    const std::shared_ptr<IStock> stock = m_hooks.stock();
    if (!stock)
        co_return SendResult{};
    if (price.sign() <= 0 || size.sign() <= 0) {
        m_hooks.notify(NotificationType::Warning, m_loc.t(u"Order_BadOrder_Title"_s),
                       m_loc.t(u"Order_BadOrder_Body"_s));
        co_return SendResult{};
    }
    const Decimal snapped = snapPrice(price, side);
    QPointer<QObject> self(m_owner);
    WaitingScope waiting(*this, startWaiting(outcomeId, outcomeTitle, side, snapped, size));

    StockOrderRequest request;
    request.marketId = m_market->id;
    request.runnerId = outcomeId;
    request.side = side;
    request.price = snapped;
    request.size = size;
    request.keepInPlay = keepInPlay && (asHeld || stock->supports(StockCapability::KeepInPlay));
    request.cancelUnmatched = cancelUnmatched && stock->supports(StockCapability::CancelUnmatched);

    StockOrderPtr order;
    std::optional<QString> failure;
    try {
        order = co_await stock->placeOrderAsync(request, {});
    } catch (const std::exception& e) {
        if (self)
            m_logger.error(e, u"Failed to send order on {0}", request.marketId);
        failure = errorText(e);
    }
    if (!self)
        co_return SendResult{failure ? SendOutcome::Unconfirmed : SendOutcome::Rejected, {}};
    if (failure)
        co_return SendResult{co_await unconfirmedAsync(failure), {}};
    if (!order)
        co_return SendResult{co_await unconfirmedAsync(std::nullopt), {}};
    if (order->errorCode == StockOrder::kUnknownError)
        co_return SendResult{co_await unconfirmedAsync(order->error), {}};

    if (refused(*order)) {
        m_sounds.play(AppSound::OrderFailed);
        QString body = refusalText(*order);
        if (body.isEmpty())
            body = m_loc.t(u"Order_Rejected_Body"_s);
        m_hooks.notify(NotificationType::Error, m_loc.t(u"Order_Rejected_Title"_s), body);
        co_return SendResult{};
    }

    // The order stream may have run ahead of this answer: the book keeps what it told later,
    // and applies what it told of an order no card named yet over the answer.
    OwnOrderReport report = OwnOrderReport::of(OwnOrderReport::Source::Placement, *order);
    if (report.outcomeId.isEmpty())
        report.outcomeId = outcomeId;
    report.outcomeTitle = report.outcomeId == outcomeId
                              ? outcomeTitle
                              : m_hooks.titleFor(report.outcomeId, order->runnerTitle);
    m_lists.book().apply(report);
    m_placedWith.insert(order->id, Placed{request.keepInPlay, request.cancelUnmatched});
    m_ownState.invalidate();
    // The order is placed whatever the balance read does: a failure here must not read as a
    // failed send, or a draft would stay to be sent twice.
    const Logger log = m_logger;
    try {
        co_await m_balance.updatePositionsAsync({});
    } catch (const std::exception& e) {
        log.warn(e, u"Failed to refresh the balance after order {0}", order->id);
    }
    co_return SendResult{SendOutcome::Placed, order->id};
}

QCoro::Task<OrderRoad::SendOutcome> OrderRoad::unconfirmedAsync(std::optional<QString> detail)
{
    // Whatever adapter wrote it, the venue's text is cut and masked before the log and toast.
    detail = MaskedError::shown(detail);
    const bool hasDetail = detail && !detail->isEmpty();
    const QString marketId = m_market->id;
    m_logger.warn(u"Order outcome unknown on {0}: {1}", marketId,
                  hasDetail ? *detail : u"no detail"_s);
    m_sounds.play(AppSound::OrderFailed);
    m_hooks.notify(NotificationType::Warning, m_loc.t(u"Order_Unconfirmed_Title"_s),
                   hasDetail ? m_loc.t(u"Order_Unconfirmed_Detail"_s, *detail)
                             : m_loc.t(u"Order_Unconfirmed_Body"_s));
    co_await reReadOwnStateAsync(u"Failed to reconcile after an unconfirmed order on {0}",
                                 marketId);
    co_return SendOutcome::Unconfirmed;
}

OrderRoad::Waiting OrderRoad::startWaiting(const QString& outcomeId, const QString& outcomeTitle,
                                           StockSide side, const Decimal& price,
                                           const Decimal& size)
{
    Waiting waiting;
    if (!m_market->delay || *m_market->delay <= 0)
        return waiting;
    auto* card = new OwnOrderViewModel(OwnOrderViewModel::newWaitingId(), outcomeId, outcomeTitle,
                                       QString(), side, true, m_owner);
    card->setPrice(price);
    card->setSize(size);
    card->setSizeRemaining(size);
    card->setStatus(StockOrderStatus::Pending);
    card->setDelayLeft(*m_market->delay);
    waiting.card = card;
    waiting.timer = std::make_shared<ClockTimer>(m_clock);
    countDown(waiting.timer.get(), card);
    m_lists.showWaiting(card, true);
    return waiting;
}

void OrderRoad::countDown(ClockTimer* timer, QPointer<OwnOrderViewModel> card)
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

void OrderRoad::stopWaiting(Waiting& waiting)
{
    if (!waiting.card)
        return;
    waiting.timer->stop();
    OwnOrderViewModel* card = waiting.card;
    waiting.card = nullptr;
    m_lists.showWaiting(card, false);
    card->deleteLater();
}

QCoro::Task<void> OrderRoad::sendDraftAsync(QPointer<DraftOrderViewModel> draft)
{
    if (!draft || draft->isBusy())
        co_return;
    QPointer<QObject> self(m_owner);
    draft->setIsBusy(true);
    SendOutcome sent = SendOutcome::Rejected;
    std::exception_ptr error;
    try {
        // A draft goes kept in play as its card says.
        const SendResult placed = co_await placeAsync(
            draft->outcomeId(), draft->outcomeTitle(), draft->side(), draft->price(),
            draft->stake(), draft->keepInPlay(), m_hooks.cancelUnmatched(), false);
        sent = placed.outcome;
    } catch (...) {
        error = std::current_exception();
    }
    if (self && draft && !error && sent != SendOutcome::Rejected)
        m_lists.removeDraft(draft);
    if (draft)
        draft->setIsBusy(false);
    if (error)
        std::rethrow_exception(error);
}

AsyncCommand* OrderRoad::sendDraftCommand()
{
    if (!m_sendDraftCommand) {
        m_sendDraftCommand = itemCommand<DraftOrderViewModel>(
            m_owner, [this](QPointer<DraftOrderViewModel> draft) { return sendDraftAsync(draft); },
            u"OrderRoad draft send"_s, m_logger);
    }
    return m_sendDraftCommand;
}

// --- moving and greening up -------------------------------------------------------------------

QCoro::Task<bool> OrderRoad::moveOrderAsync(QString orderId, Decimal price)
{
    const SendResult moved =
        co_await replaceAsync(std::move(orderId), price, std::nullopt, std::nullopt, false);
    co_return moved.outcome == SendOutcome::Placed;
}

QCoro::Task<OrderRoad::SendResult> OrderRoad::replaceAsync(QString orderId, Decimal newPrice,
                                                           std::optional<StockSide> side,
                                                           std::optional<Decimal> size,
                                                           bool levelling)
{
    const std::shared_ptr<IStock> stock = m_hooks.stock();
    if (!stock || m_replacing)
        co_return SendResult{};
    QPointer<OwnOrderViewModel> card = m_lists.book().card(orderId);
    if (!card || !card->isWorking() || card->sizeRemaining().sign() <= 0) {
        m_logger.debug(u"ACT Replace {0} skipped: known={1} working={2}", orderId, card != nullptr,
                       card ? (card->isWorking() ? u"True"_s : u"False"_s) : QString());
        co_return SendResult{};
    }
    const StockSide newSide = side.value_or(card->side());
    const Decimal newSize = size.value_or(card->sizeRemaining());
    const Decimal price = snapPrice(newPrice, newSide);
    if (price.sign() <= 0 ||
        (price == card->price() && newSide == card->side() && newSize == card->sizeRemaining())) {
        m_logger.debug(u"ACT Replace {0} skipped: price={1} side={2} size={3} unchanged or bad",
                       orderId, price, newSide, newSize);
        co_return SendResult{};
    }
    m_logger.debug(u"ACT Replace {0} {1}@{2} size={3} -> {4}@{5} size={6}", orderId, card->side(),
                   card->price(), card->sizeRemaining(), newSide, price, newSize);
    const QString outcomeId = card->outcomeId();
    const QString outcomeTitle = card->outcomeTitle();
    const StockSide oldSide = card->side();
    const Decimal oldPrice = card->price();
    const Decimal remainingAtDecision = card->sizeRemaining();
    const StockPnl heldAtDecision = levelling ? m_market->positions().held(outcomeId) : StockPnl{};
    // A copy of an order on another outcome is moved by cancelling the order it copies; the
    // cancel answers in the order's own terms, the card shows the copy's. Both are written
    // together and in proportion, so what each shows here gives the measure; by the answer
    // the stream may have emptied both.
    const QString cancelId = card->cancelId();
    const OwnOrderViewModel* source = m_lists.book().card(cancelId);
    const Decimal sourceAtDecision = source ? source->sizeRemaining() : remainingAtDecision;
    const auto placedHere = m_placedWith.constFind(cancelId);
    const std::optional<Placed> placedWith =
        placedHere == m_placedWith.cend() ? std::nullopt : std::optional<Placed>(*placedHere);
    const bool windowKeeps = m_hooks.keepInPlay();
    QPointer<QObject> self(m_owner);
    m_replacing = true;

    StockOrderPtr answer;
    try {
        answer = co_await cancelOnceAsync(stock, cancelId);
    } catch (const std::exception& e) {
        if (!self)
            co_return SendResult{};
        m_replacing = false;
        m_logger.error(e, u"Failed to cancel order {0} while moving it", orderId);
        m_hooks.notify(NotificationType::Error, m_loc.t(u"Order_MoveFailed_Title"_s), errorText(e));
        co_return SendResult{};
    }
    if (!self)
        co_return SendResult{};
    m_replacing = false;
    const StockCancelReading reading = StockCancelReading::of(answer);
    if (reading.unconfirmed()) {
        // The cancel may have taken the order: nothing goes at the new price, or the order
        // could work twice.
        co_await cancelUnconfirmedAsync(orderId, reading.text, true);
        co_return SendResult{};
    }
    m_logger.debug(u"ACT Replace {0} cancel -> {1} remaining={2} closed={3}", orderId,
                   answer->status, answer->remaining ? answer->remaining->toString() : QString(),
                   answer->closed ? answer->closed->toString() : QString());
    if (reading.refused()) {
        // The venue refused the cancel: the order still rests as it was, and nothing is sent.
        m_hooks.notify(NotificationType::Error, m_loc.t(u"Order_MoveFailed_Title"_s), reading.text);
        co_return SendResult{};
    }
    m_ownState.invalidate();
    // What the stream has told of the order up to the answer, in the card's terms: what it
    // told matched meanwhile is in the fills already.
    const Decimal cardLeft = card ? card->sizeRemaining() : remainingAtDecision;
    applyCancel(cancelId, *answer);

    // Resend only what the venue says this cancel took off the book; what matched or ended
    // otherwise stays so. An answer that does not say sends nothing: the order has left the
    // book all the same, and the trader is told so.
    if (isResting(answer->status)) {
        m_logger.info(u"ACT Replace {0}: the order still works after its cancel; nothing is "
                      u"resent",
                      orderId);
        notifyNotOnBook();
        co_return SendResult{};
    }
    if (!answer->closed) {
        m_logger.info(u"ACT Replace {0}: what the cancel took is not known; nothing is resent",
                      orderId);
        notifyTakenOff(true);
        co_return SendResult{};
    }
    const Decimal taken =
        inCardTerms(*answer->closed, remainingAtDecision, sourceAtDecision, remainingAtDecision);
    if (taken < kCent) {
        m_logger.info(u"ACT Replace {0}: the order had left the book; nothing is resent", orderId);
        notifyNotOnBook();
        co_return SendResult{};
    }
    // Off the book other than by this cancel while it was on its way; within a cent of
    // nothing is the venue's rounding of its own units.
    Decimal gone = std::max(remainingAtDecision - std::min(taken, remainingAtDecision), Decimal());
    if (gone < kCent)
        gone = Decimal();
    // Taken by this cancel beyond what the card showed: a match the venue took back as the
    // cancel arrived had put it on the book again. The trader had it working, so a move
    // sends it again too.
    Decimal back = std::max(taken - remainingAtDecision, Decimal());
    if (back < kCent)
        back = Decimal();
    StockSide sendSide = newSide;
    Decimal resend = size ? newSize - gone : newSize - gone + back;
    if (levelling && (gone.sign() > 0 || back.sign() > 0)) {
        // A green-up levels what the venue holds now: every fill at its own price, with what
        // matched of the old hedge that the stream has not told yet. A match taken back is
        // taken from the position the click saw, which counted it, so that it makes no
        // difference whether the stream has told the failure (or the cancel) yet.
        const StockPositionBook& positions = m_market->positions();
        StockPnl now = back.sign() > 0 ? heldAtDecision : positions.held(outcomeId);
        const Decimal unseen =
            back.sign() > 0 ? -back : std::max(cardLeft - std::min(taken, cardLeft), Decimal());
        if (!unseen.isZero() && oldPrice > Decimal(1)) {
            const bool matched = unseen.sign() > 0;
            const Decimal win = positions.win(unseen.abs(), oldPrice);
            const Decimal won = matched ? win : -win;
            const bool lay = oldSide != StockSide::Back;
            now.ifWin += lay ? -won : won;
            now.ifLose += lay ? unseen : -unseen;
        }
        const Decimal diff = now.ifWin - now.ifLose;
        sendSide = diff.sign() > 0 ? StockSide::Lay : StockSide::Back;
        // To the nearest cent: what is left unlevelled is then the least the stake allows.
        resend = (diff.abs() / price).round(2, MidpointRounding::AwayFromZero);
        m_logger.debug(u"ACT Replace {0} levels ifWin={1} ifLose={2}: {3} {4}", orderId, now.ifWin,
                       now.ifLose, sendSide, resend);
        if (sendSide != newSide)
            resend = Decimal();
    }
    m_logger.debug(u"ACT Replace {0} took off {1} of {2}: resend {3}", orderId, taken,
                   remainingAtDecision, resend);
    if (resend < kCent) {
        // The cancel took the order; what is left to send rounds to nothing.
        notifyTakenOff(false);
        co_return SendResult{};
    }

    // The new order keeps the old one's choices: those this window sent it with, else the
    // keep-in-play the venue holds it with (its reads, stream and this cancel's answer tell
    // it), else the window's of the moment. An order the window did not place rested, so it
    // was sent to keep what does not match at once.
    bool keep = windowKeeps && stock->supports(StockCapability::KeepInPlay);
    bool cancelUnmatched = false;
    if (placedWith) {
        keep = placedWith->keepInPlay;
        cancelUnmatched = placedWith->cancelUnmatched;
    } else if (const std::optional<bool> held = m_lists.book().keepInPlay(cancelId)) {
        keep = *held;
    }
    m_logger.debug(u"ACT Replace {0} keepInPlay={1} cancelUnmatched={2} placedHere={3}", orderId,
                   keep, cancelUnmatched, placedWith.has_value());
    const SendResult sent = co_await placeAsync(outcomeId, outcomeTitle, sendSide, price, resend,
                                                keep, cancelUnmatched, true);
    if (!self)
        co_return sent;
    m_logger.debug(u"ACT Replace {0} resend -> {1} id={2}", orderId, sent.outcome,
                   idOrDash(sent.orderId));
    if (sent.outcome == SendOutcome::Rejected) {
        m_hooks.notify(NotificationType::Warning, m_loc.t(u"Order_NotMoved_Title"_s),
                       m_loc.t(u"Order_NotMoved_Body"_s));
    }
    co_return sent;
}

void OrderRoad::notifyNotOnBook() const
{
    m_hooks.notify(NotificationType::Warning, m_loc.t(u"Order_MoveFailed_Title"_s),
                   m_loc.t(u"Order_MoveFailed_Body"_s));
}

void OrderRoad::notifyTakenOff(bool figuresUnknown) const
{
    m_hooks.notify(
        NotificationType::Warning, m_loc.t(u"Order_TakenOff_Title"_s),
        m_loc.t(figuresUnknown ? u"Order_TakenOffUnread_Body"_s : u"Order_TakenOff_Body"_s));
}

QCoro::Task<OrderRoad::SendOutcome> OrderRoad::hedgeAsync(QString outcomeId, QString outcomeTitle,
                                                          StockSide side, Decimal price,
                                                          Decimal size)
{
    if (greeningPosition(outcomeId)) {
        // A second hedge while the first is unanswered would level the position twice; on a
        // market whose outcomes share one position (an order shows on each), a green-up of
        // any of them counts.
        m_logger.debug(u"ACT Hedge outcome={0} skipped: a green-up is on its way", outcomeId);
        m_hooks.notify(NotificationType::Warning, m_loc.t(u"Order_GreenWaiting_Title"_s),
                       m_loc.t(u"Order_GreenWaiting_Body"_s));
        co_return SendOutcome::Busy;
    }
    const std::optional<QString> existing = findHedge(outcomeId, side);
    m_logger.debug(u"ACT Hedge outcome={0} side={1} price={2} size={3} existing={4}", outcomeId,
                   side, price, size, idOrDash(existing));
    QPointer<QObject> self(m_owner);
    const GreeningScope greening(*this, outcomeId);
    SendResult sent;
    if (existing) {
        sent = co_await replaceAsync(*existing, price, side, size, true);
        if (!self)
            co_return sent.outcome;
        m_logger.debug(u"ACT Hedge replace old={0} moved={1} new={2}", *existing, sent.outcome,
                       idOrDash(sent.orderId));
    } else {
        sent = co_await placeAsync(outcomeId, outcomeTitle, side, price, size, m_hooks.keepInPlay(),
                                   m_hooks.cancelUnmatched(), false);
        if (!self)
            co_return sent.outcome;
        m_logger.debug(u"ACT Hedge send outcome={0} result={1} id={2}", outcomeId, sent.outcome,
                       idOrDash(sent.orderId));
    }
    if (sent.outcome == SendOutcome::Placed && sent.orderId)
        m_hedges.insert(outcomeId, *sent.orderId);
    co_return sent.outcome;
}

bool OrderRoad::greeningPosition(const QString& outcomeId) const
{
    if (m_greening.isEmpty())
        return false;
    if (m_greening.contains(outcomeId))
        return true;
    // The outcomes an order of this one is filed on share its position.
    auto probe = std::make_shared<StockOrder>();
    probe->marketId = m_market->id;
    probe->runnerId = outcomeId;
    probe->price = Decimal(2);
    probe->size = Decimal(1);
    const QList<StockOrderSpread> entries = m_market->spread(probe);
    return std::any_of(entries.cbegin(), entries.cend(), [this](const StockOrderSpread& entry) {
        return entry.runner && m_greening.contains(entry.runner->id);
    });
}

std::optional<QString> OrderRoad::findHedge(const QString& outcomeId, StockSide side) const
{
    // The map's entry counts only while it is a working order of this outcome and side.
    const auto hedge = m_hedges.constFind(outcomeId);
    if (hedge != m_hedges.cend() && isWorkingOrder(hedge.value())) {
        const OwnOrderViewModel* card = m_lists.book().card(hedge.value());
        if (card->outcomeId() == outcomeId && card->side() == side)
            return hedge.value();
    }
    for (const OwnOrderViewModel* card : m_lists.book().working()) {
        if (card->outcomeId() == outcomeId && card->side() == side && isResting(card->status()) &&
            card->sizeRemaining().sign() > 0)
            return card->orderId();
    }
    return std::nullopt;
}

bool OrderRoad::isWorkingOrder(const QString& orderId) const
{
    const OwnOrderViewModel* card = m_lists.book().card(orderId);
    return card && card->isWorking() && card->sizeRemaining().sign() > 0;
}

// --- cancelling -------------------------------------------------------------------------------

QCoro::Task<void> OrderRoad::cancelAsync(QPointer<OwnOrderViewModel> card)
{
    const std::shared_ptr<IStock> stock = m_hooks.stock();
    // One cancel per order at a time; cancels of different orders go side by side.
    if (!stock || !card || card->isBusy())
        co_return;
    const QString orderId = card->orderId();
    const QString cancelId = card->cancelId();
    QPointer<QObject> self(m_owner);
    StockOrderPtr answer;
    try {
        answer = co_await cancelOnceAsync(stock, cancelId);
    } catch (const std::exception& e) {
        if (self) {
            m_logger.error(e, u"Failed to cancel order {0}", orderId);
            m_hooks.notify(NotificationType::Error, m_loc.t(u"Order_CancelFailed_Title"_s),
                           errorText(e));
        }
        co_return;
    }
    if (!self)
        co_return;
    m_ownState.invalidate();
    const StockCancelReading reading = StockCancelReading::of(answer);
    if (reading.unconfirmed()) {
        co_await cancelUnconfirmedAsync(orderId, reading.text, false);
        co_return;
    }
    if (reading.refused()) {
        // Refused: the order still rests as it was.
        m_logger.warn(u"Cancel of order {0} refused: {1}", orderId, reading.text);
        m_hooks.notify(NotificationType::Error, m_loc.t(u"Order_CancelFailed_Title"_s),
                       reading.text);
        co_return;
    }
    applyCancel(cancelId, *answer);
    // The order is cancelled whatever the balance read does: its failure is no failed cancel.
    const Logger log = m_logger;
    try {
        co_await m_balance.updatePositionsAsync({});
    } catch (const std::exception& e) {
        log.warn(e, u"Failed to refresh the balance after cancelling order {0}", orderId);
    }
}

QCoro::Task<StockOrderPtr> OrderRoad::cancelOnceAsync(std::shared_ptr<IStock> stock,
                                                      QString cancelId)
{
    if (const std::shared_ptr<OneShot<StockOrderPtr>> sent = m_cancelling.value(cancelId)) {
        m_logger.debug(u"ACT Cancel {0} already on its way: its answer is waited for", cancelId);
        co_return co_await sent->wait();
    }
    const auto shot = std::make_shared<OneShot<StockOrderPtr>>();
    m_cancelling.insert(cancelId, shot);
    QPointer<QObject> self(m_owner);
    const CancellingScope busy(m_lists.book(), cancelId);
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

QCoro::Task<void> OrderRoad::cancelUnconfirmedAsync(QString orderId, QString detail, bool moving)
{
    m_logger.warn(u"Cancel of order {0} not confirmed{1}: {2}", orderId,
                  moving ? u" while moving it"_s : QString(),
                  detail.isEmpty() ? u"no detail"_s : detail);
    m_hooks.notify(
        NotificationType::Warning,
        m_loc.t(moving ? u"Order_MoveUnconfirmed_Title"_s : u"Order_CancelUnconfirmed_Title"_s),
        m_loc.t(moving ? u"Order_MoveUnconfirmed_Body"_s : u"Order_CancelUnconfirmed_Body"_s));
    co_await reReadOwnStateAsync(u"Failed to re-read the own orders after the cancel of {0}",
                                 orderId);
}

QCoro::Task<void> OrderRoad::reReadOwnStateAsync(QStringView failure, QString subject)
{
    QPointer<QObject> self(m_owner);
    const Logger log = m_logger;
    m_ownState.invalidate();
    try {
        co_await m_lists.loadOwnStateAsync();
        if (self)
            co_await m_balance.updatePositionsAsync({});
    } catch (const std::exception& e) {
        log.error(e, failure, subject);
    }
}

void OrderRoad::applyCancel(const QString& cancelId, const StockOrder& answer)
{
    // Through the book like any report: the market's figures follow, and an answer for a
    // card that ended meanwhile (matched in full) leaves it as it is, with no sound.
    OwnOrderReport report = OwnOrderReport::of(OwnOrderReport::Source::Cancel, answer);
    report.id = cancelId;
    m_logger.debug(u"ACT Cancel {0} answered {1} closed={2}", cancelId, answer.status,
                   answer.closed ? answer.closed->toString() : QString());
    m_lists.book().apply(report);
}

void OrderRoad::cancelById(const QString& orderId)
{
    OwnOrderViewModel* card = m_lists.book().card(orderId);
    if (!card)
        return;
    cancelCommand()->execute(QVariant::fromValue<QObject*>(card));
}

AsyncCommand* OrderRoad::cancelCommand()
{
    if (!m_cancelCommand) {
        m_cancelCommand = itemCommand<OwnOrderViewModel>(
            m_owner, [this](QPointer<OwnOrderViewModel> card) { return cancelAsync(card); },
            u"OrderRoad cancel"_s, m_logger);
    }
    return m_cancelCommand;
}

} // namespace vexlane
