#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include "app/mvvm/ObjectListModel.h"
#include "app/mvvm/RelayCommand.h"
#include "app/settings/AppEnums.h"
#include "app/views/cards/CardWinRule.h"
#include "app/views/cards/TradeViewModel.h"
#include "app/windows/market/OwnOrderBook.h"
#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "base/async/RetryWait.h"
#include "stock/IStock.h"
#include "themes/toast/INotificationShow.h"

class QAbstractItemModel;

namespace vexlane {

class DraftOrderViewModel;
class IBalanceService;
class IOwnStateService;
class ISoundService;
class Loc;
class OwnOrderViewModel;
struct OwnState;

/// A row of a market window's order lists: the card (owned by the window).
struct OrderCardRow {
    OwnOrderViewModel* card = nullptr;
    static QList<ListRole<OrderCardRow>> listRoles();
};

/// A row of a market window's fills: the fill card (owned by the window).
struct TradeCardRow {
    TradeViewModel* trade = nullptr;
    static QList<ListRole<TradeCardRow>> listRoles();
};

/// A row of a market window's drafts: the draft (owned by the window).
struct DraftRow {
    DraftOrderViewModel* draft = nullptr;
    static QList<ListRole<DraftRow>> listRoles();
};

/// The own orders and fills a market window shows: its book of order cards, the lists the
/// views bind (resting orders, pending and failed ones with the placeholders of sends, fills,
/// staged drafts), and the reads that bring them in line with the venue: the account's own
/// state when the window opens and after a link drop, the orders that read no longer lists,
/// and what another window of the market filed. Every card of the book is filed in the lists
/// and handed to the window's columns; every fill is shown once, whatever brought it, and
/// taken back once when the venue withdraws it (the trader is told). Cards, fills and drafts
/// are children of the owner and live as long as it. UI thread only.
class OwnOrderLists {
public:
    /// What the lists ask of their window.
    struct Hooks {
        /// The adapter the window attached to; null before.
        std::function<std::shared_ptr<IStock>()> stock;
        /// The outcome is one of the window's runners.
        std::function<bool(const QString& outcomeId)> belongsHere;
        /// The outcome's title, else `fallback` when not empty, else the id.
        std::function<QString(const QString& outcomeId, const std::optional<QString>& fallback)>
            titleFor;
        /// Fill cards show their stake, fee, fee percent, cash and net price.
        std::function<bool()> showsDetail;
        /// The outcome's own orders, fills or profit changed.
        std::function<void(const QString& outcomeId)> recompute;
        /// A card should (`show`) or should no longer be shown on its outcome's column.
        std::function<void(OwnOrderViewModel* card, bool show)> syncOrderCard;
        /// A fill card was added at the top of the fills.
        std::function<void(TradeViewModel* card)> tradeAdded;
        /// A fill card was taken off the fills (its fill was withdrawn).
        std::function<void(TradeViewModel* card)> tradeRemoved;
        /// The window has closed: nothing more is read or followed.
        std::function<bool()> closed;
        /// Sends are under way: an update of an unknown order that names no market may be
        /// theirs.
        std::function<bool()> sending;
        /// Shows the trader a notice of NotificationType `type`.
        std::function<void(NotificationType type, const QString& title, const QString& body)>
            notify;
    };

    /// Lists of `market`'s own orders; cards, fills and drafts are children of `owner` and
    /// show their figures by `winRule`. Withdrawn fills are told through notify.
    OwnOrderLists(StockMarketPtr market, QObject* owner, CardWinRule winRule,
                  IOwnStateService& ownState, IBalanceService& balance, ISoundService& sounds,
                  Loc& loc, Clock& clock, QTimeZone zone, Hooks hooks);
    OwnOrderLists(const OwnOrderLists&) = delete;
    OwnOrderLists& operator=(const OwnOrderLists&) = delete;
    ~OwnOrderLists();

    /// Every card, the reports kept for orders no card names yet, and their rules.
    OwnOrderBook& book() { return *m_book; }
    const OwnOrderBook& book() const { return *m_book; }

    QAbstractItemModel* currentOrdersModel() const;
    QAbstractItemModel* unacceptedOrdersModel() const;
    QAbstractItemModel* tradesModel() const;
    QAbstractItemModel* draftsModel() const;
    QList<OwnOrderViewModel*> currentOrders() const;
    QList<OwnOrderViewModel*> unacceptedOrders() const;
    QList<TradeViewModel*> trades() const;
    QList<DraftOrderViewModel*> drafts() const;

    /// Shows a send's placeholder card among the unaccepted orders and on its column, or
    /// takes it off both.
    void showWaiting(OwnOrderViewModel* card, bool shown);
    /// Stages an order of `stake` at the top of the drafts.
    DraftOrderViewModel* addDraft(const QString& outcomeId, StockSide side, const Decimal& price,
                                  const Decimal& stake);
    void removeDraft(DraftOrderViewModel* draft);
    RelayCommand* removeDraftCommand();

    /// Reads the account's own orders and fills into the cards, then settles each working
    /// card the read no longer lists; the first load ends the priming (no order sounds
    /// before it). What the window heard of an order while the read was out stands over
    /// what the read tells of it (the book's rule). When a read failed (the resting orders,
    /// the fills, an order alone), all is read again after a wait (RetryWait) until every
    /// read answered, a newer load begins, the link drops or the window closes; the call
    /// returns after the first. Throws what the own-state read throws.
    QCoro::Task<void> loadOwnStateAsync();
    /// An order update of the adapter. One whose order has a card or whose outcome is one of
    /// the window's is filed: its card, its new fills and the fills it withdraws. An update
    /// may overtake the answer of the send that placed its order: one that made no card (it
    /// names no outcome, or the order is already done) is kept until that answer names the
    /// order, and applied over it then, when it is the window's, of its market, or names no
    /// market while sends are under way.
    void applyOrder(const StockOrderUpdate& update);
    /// The adapter's link changed: once it is up again after a drop, the own orders and
    /// fills are read again, once.
    void onLinkChanged(StockLink link);

private:
    /// One read of the own state (loadOwnStateAsync); whether every read answered.
    QCoro::Task<bool> readOwnStateAsync();
    /// The snapshot lists resting orders only: each working card whose order `resting`
    /// does not hold is settled by reading its order alone. A card whose read fails stays
    /// for the read made again; one the venue cannot find at all ends as `settleGone` says,
    /// once `state` read the resting orders successfully. `began`: the book's mark as the
    /// snapshot's read began. Whether every card was settled.
    QCoro::Task<bool> settleAbsentAsync(QSet<QString> resting,
                                        std::shared_ptr<const OwnState> state, quint64 began);
    /// The orders `orderIds`, shown resting, are not among the resting orders `state` read:
    /// their cards stop working, matched when the fills read cover them, else cancelled;
    /// not those the window heard of since that read began (`began`, the book's mark).
    void settleGone(const QSet<QString>& orderIds, const OwnState& state, quint64 began);
    QCoro::Task<void> rejoinAsync();
    /// Another window of the market filed an order of `runner` in it (a cancel's answer, a
    /// read): the working cards of the runner follow what the market now holds.
    void followMarket(const StockRunner* runner);
    /// Files an update of the window's: its card, its new fills and the fills it withdraws.
    void file(const StockOrderUpdate& update);
    /// The update's fills not shown yet.
    void appendTrades(const StockOrderUpdate& update);
    /// Files a card the book changed in the lists and columns.
    void reclassify(OwnOrderViewModel* card);
    void setMembership(ObjectListModel<OrderCardRow>& list, OwnOrderViewModel* card, bool member);
    void addTrade(const TradeViewModel::Fill& fill);
    void record(TradeViewModel* card);
    /// Takes back each fill the update withdraws that the window shows, once: its cards,
    /// its legs in the market (every window on it counts them no more) and, where the venue
    /// could not tell the order's figures, what it matched on the card. The trader is told.
    void withdraw(const StockOrderUpdate& update);
    /// Takes the cards of the fill `tradeId` off the fills and the window's columns.
    void removeCards(const QString& tradeId);

    StockMarketPtr m_market;
    QObject* m_owner;
    CardWinRule m_winRule;
    IOwnStateService& m_ownState;
    IBalanceService& m_balance;
    ISoundService& m_sounds;
    Loc& m_loc;
    QTimeZone m_zone;
    Logger m_logger;
    Hooks m_hooks;
    std::unique_ptr<OwnOrderBook> m_book;
    QMetaObject::Connection m_marketHook;
    QSet<QString> m_seenFills;
    /// The fills taken back; each is taken back and told once.
    QSet<QString> m_withdrawn;
    /// The cards shown for each fill id (its own and its copies').
    QHash<QString, QList<TradeViewModel*>> m_fillCards;
    /// The adapter's link went down since the last own-state read.
    bool m_linkLost = false;
    std::unique_ptr<ObjectListModel<OrderCardRow>> m_currentOrders;
    std::unique_ptr<ObjectListModel<OrderCardRow>> m_unacceptedOrders;
    std::unique_ptr<ObjectListModel<TradeCardRow>> m_trades;
    std::unique_ptr<ObjectListModel<DraftRow>> m_drafts;
    RelayCommand* m_removeDraftCommand = nullptr;
    /// The latest load; an older one's retry ends.
    quint64 m_loadSerial = 0;
    RetryWait m_retryWait;
    /// The wait before a load is made again; stopped by a newer load, a link drop, the end.
    ClockTimer m_retryTimer;
};

} // namespace vexlane
