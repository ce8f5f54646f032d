#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "app/mvvm/AsyncCommand.h"
#include "base/Decimal.h"
#include "base/EnumNames.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "base/async/OneShot.h"
#include "stock/IStock.h"
#include "themes/toast/INotificationShow.h"
#include "stock/StockLadder.h"
#include "stock/StockMarket.h"

namespace vexlane {

class DraftOrderViewModel;
class IBalanceService;
class IOwnStateService;
class ISoundService;
class Loc;
class OwnOrderLists;
class OwnOrderViewModel;

/// The road of a market window's orders to the venue: it sends, moves, replaces and greens
/// up orders, cancels them (one cancel per order at a time), sends drafts, shows a send's
/// placeholder card while the market's bet delay runs, and reads the own orders again when a
/// send's fate is unknown. It is the only part of the windows that places or cancels orders
/// at the adapter; every answer goes to the window's own-order lists. Its rules: nothing is
/// sent on a guess (a move resends only what the venue confirms its cancel took off the
/// book), a green-up of an outcome waits for the last one's answer, and a venue's refusal is
/// shown with its own text. UI thread only.
class OrderRoad {
public:
    /// What became of a send.
    enum class SendOutcome {
        Placed = 0,      ///< the venue accepted the order
        Rejected = 1,    ///< nothing was sent, or the venue refused it
        Unconfirmed = 2, ///< the venue's answer is unknown; the own orders are read again
        Busy = 3,        ///< nothing was sent: a green-up of the outcome is still unanswered
    };

    /// What one send did: its outcome and, when placed, the order the venue answered.
    struct SendResult {
        SendOutcome outcome = SendOutcome::Rejected;
        std::optional<QString> orderId;
    };

    /// What the road asks of its window.
    struct Hooks {
        /// The adapter the window attached to; null before.
        std::function<std::shared_ptr<IStock>()> stock;
        /// The market's tick ladder; null while not known.
        std::function<std::shared_ptr<const StockLadder>()> ladder;
        /// The window's keep-in-play choice for new orders.
        std::function<bool()> keepInPlay;
        /// The window's cancel-unmatched choice for new orders.
        std::function<bool()> cancelUnmatched;
        /// The outcome's title, else `fallback` when not empty, else the id.
        std::function<QString(const QString& outcomeId, const std::optional<QString>& fallback)>
            titleFor;
        /// A green-up of the outcome went out or came back.
        std::function<void(const QString& outcomeId)> greeningChanged;
        /// Shows the trader a notice of NotificationType `type`.
        std::function<void(NotificationType type, const QString& title, const QString& body)>
            notify;
    };

    /// The road of `market`'s orders into `lists`; placeholder cards are children of
    /// `owner`.
    OrderRoad(StockMarketPtr market, OwnOrderLists& lists, QObject* owner,
              IOwnStateService& ownState, IBalanceService& balance, ISoundService& sounds, Loc& loc,
              Clock& clock, Hooks hooks);
    OrderRoad(const OrderRoad&) = delete;
    OrderRoad& operator=(const OrderRoad&) = delete;
    ~OrderRoad();

    /// Sends one order, kept in play and its rest cancelled as the window's choices say:
    /// checks it, snaps the price to the ladder, shows a placeholder during a bet delay, and
    /// turns the venue's answer into a card, a refusal or a re-read.
    /// WARNING: places a real order.
    QCoro::Task<SendOutcome> sendOrderAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                            Decimal price, Decimal size);
    /// Moves a resting order to a new price: cancels it and sends what the cancel took off
    /// the book at the new price, all of it where a match the venue took back as the cancel
    /// arrived had put more on the book than the card showed; true when the new order was
    /// placed. Nothing is sent when the venue says the cancel took nothing (the order had
    /// already left the book) or does not say what it took; the trader is told which. The
    /// new order keeps the old one's keep-in-play and cancel-unmatched choices: those this
    /// window sent it with, else the keep-in-play the venue says the order holds (an order
    /// the window did not place rested, so it keeps what is unmatched), else the window's
    /// keep-in-play of the moment.
    /// WARNING: cancels a real order and places a new one.
    QCoro::Task<bool> moveOrderAsync(QString orderId, Decimal price);
    /// A green-up: moves the working order of that outcome and side, else sends a new one
    /// (kept in play as the window's choice says). While a green-up of the outcome is
    /// unanswered a second one sends nothing, says so and answers Busy.
    /// WARNING: places a real order, and may cancel one.
    QCoro::Task<SendOutcome> hedgeAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                        Decimal price, Decimal size);
    /// A green-up of the outcome is on its way to the venue.
    bool isGreening(const QString& outcomeId) const { return m_greening.contains(outcomeId); }
    /// Cancels the card's order at the venue (its source order for a copy).
    /// WARNING: cancels a real order.
    QCoro::Task<void> cancelAsync(QPointer<OwnOrderViewModel> card);
    /// Cancels the order of that card, if any, without waiting for another cancel.
    /// WARNING: cancels a real order.
    void cancelById(const QString& orderId);
    /// Sends a draft; a refused draft stays for correction.
    /// WARNING: places a real order.
    QCoro::Task<void> sendDraftAsync(QPointer<DraftOrderViewModel> draft);
    /// Sends are under way: an update of an unknown order that names no market may be theirs.
    bool isSending() const { return m_sending > 0; }

    /// Cancels the ownOrder card given as parameter; cancels of different cards run side by
    /// side. WARNING: cancels a real order.
    AsyncCommand* cancelCommand();
    /// Sends the draft given as parameter; sends of different drafts run side by side.
    /// WARNING: places a real order.
    AsyncCommand* sendDraftCommand();

private:
    /// A send's placeholder card and its countdown; inactive without a card.
    struct Waiting {
        OwnOrderViewModel* card = nullptr;
        std::shared_ptr<ClockTimer> timer;
    };
    class WaitingScope;
    class GreeningScope;

    Waiting startWaiting(const QString& outcomeId, const QString& outcomeTitle, StockSide side,
                         const Decimal& price, const Decimal& size);
    void stopWaiting(Waiting& waiting);
    void countDown(ClockTimer* timer, QPointer<OwnOrderViewModel> card);
    /// `price` on the market's tick ladder: up for a back, down for a lay; as given without.
    Decimal snapPrice(const Decimal& price, StockSide side) const;
    /// A card with that id is working with something left.
    bool isWorkingOrder(const QString& orderId) const;
    /// Tells the user that a send's fate is unknown and re-reads the own orders.
    QCoro::Task<SendOutcome> unconfirmedAsync(std::optional<QString> detail);
    /// Cancels `cancelId` at the venue, its cards busy meanwhile; a cancel of it already on
    /// its way is waited for, never sent twice. Throws what the adapter throws.
    /// WARNING: cancels a real order.
    QCoro::Task<StockOrderPtr> cancelOnceAsync(std::shared_ptr<IStock> stock, QString cancelId);
    /// Hands a cancel's answer of `cancelId` to the book.
    void applyCancel(const QString& cancelId, const StockOrder& answer);
    /// Tells the user that the exchange did not answer a cancel (of a move, with `moving`)
    /// and re-reads the own orders, so that the cards show them as the exchange has them.
    QCoro::Task<void> cancelUnconfirmedAsync(QString orderId, QString detail, bool moving);
    /// After an answer that never came: the own orders read again and the positions after
    /// them, so the cards show what the venue holds. A failure is logged Error as
    /// `failure` (a literal) with `subject` and goes no further.
    QCoro::Task<void> reReadOwnStateAsync(QStringView failure, QString subject);
    /// Sends one order with the choices given, answering the placed order's id with the
    /// outcome. Each choice is sent only where the venue offers it, save a keep-in-play
    /// `asHeld`: the order being replaced holds it at the venue, which takes it then whether
    /// or not it offers the choice.
    /// WARNING: places a real order.
    QCoro::Task<SendResult> placeAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                       Decimal price, Decimal size, bool keepInPlay,
                                       bool cancelUnmatched, bool asHeld);
    /// Cancels a resting order and sends what the cancel took off the book at the new price
    /// (and side and size, when given), as moveOrderAsync says, answering the new order's id:
    /// Rejected when nothing new was sent. `levelling` (a green-up) works the new order out
    /// from the position the venue holds once the cancel answered, whenever some of the old
    /// one left the book otherwise meanwhile.
    /// WARNING: cancels a real order and places a new one.
    QCoro::Task<SendResult> replaceAsync(QString orderId, Decimal price,
                                         std::optional<StockSide> side, std::optional<Decimal> size,
                                         bool levelling);
    /// A green-up of the outcome, or of one sharing its position, is on its way.
    bool greeningPosition(const QString& outcomeId) const;
    /// The working order a green-up of that outcome and side would move; none when none.
    std::optional<QString> findHedge(const QString& outcomeId, StockSide side) const;
    /// Tells the trader the moved order is no longer on the book and nothing new was sent.
    void notifyNotOnBook() const;
    /// Tells the trader the moved order's cancel took it off the book and nothing new was
    /// sent; `figuresUnknown`: because the venue did not say how much the cancel took.
    void notifyTakenOff(bool figuresUnknown) const;

    StockMarketPtr m_market;
    OwnOrderLists& m_lists;
    QObject* m_owner;
    IOwnStateService& m_ownState;
    IBalanceService& m_balance;
    ISoundService& m_sounds;
    Loc& m_loc;
    Clock& m_clock;
    Logger m_logger;
    Hooks m_hooks;
    /// Outcome id → the order of its last green-up.
    QHash<QString, QString> m_hedges;
    /// Outcomes whose green-up is on its way.
    QSet<QString> m_greening;
    /// The options an order was sent with.
    struct Placed {
        bool keepInPlay = false;
        bool cancelUnmatched = false;
    };
    /// Order id → the options it was sent with; a move's new order keeps them.
    QHash<QString, Placed> m_placedWith;
    /// Cancels on their way, by the id they cancel: their answer, for whoever else waits.
    QHash<QString, std::shared_ptr<OneShot<StockOrderPtr>>> m_cancelling;
    /// Sends under way.
    int m_sending = 0;
    /// Up while a move waits for the cancel of its old order.
    bool m_replacing = false;
    AsyncCommand* m_cancelCommand = nullptr;
    AsyncCommand* m_sendDraftCommand = nullptr;
};

const EnumNames<OrderRoad::SendOutcome>& enumNames(OrderRoad::SendOutcome);

} // namespace vexlane
