#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "app/views/cards/CardWinRule.h"
#include "app/views/cards/TradeViewModel.h"
#include "app/views/game/GameBoardModel.h"
#include "app/windows/market/EventMarkets.h"
#include "app/windows/market/MarketClock.h"
#include "app/windows/market/MarketOption.h"
#include "app/windows/market/MarketWindowContext.h"
#include "app/windows/market/MarketWindowOptions.h"
#include "app/windows/market/OrderRoad.h"
#include "app/windows/market/OwnOrderLists.h"
#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "stock/IStock.h"

namespace vexlane {

class DraftOrderViewModel;
class OwnOrderViewModel;
class INotificationShow;
class OutcomeLadderColumn;

/// The model behind every view of one market (a ladder tab or a depth-grid window), and the
/// face its views bind to. It subscribes the market at the connected adapter, follows its
/// prices, own orders and live score, redraws each outcome whose book changed at most every
/// 200 ms, and keeps the market's state texts and favourite mark. The rest it hands to its
/// parts, each a class of its own that the face's properties and operations forward to:
/// MarketWindowOptions (the order options and stakes), MarketClock (the clock, score line
/// and board), EventMarkets (the event's other markets), OwnOrderLists (the own orders,
/// fills and drafts) and OrderRoad (sends, moves, green-ups and cancels). Adapter signals
/// are handled as they come, on the one event-loop thread. Derived classes draw; they get
/// their outcomes redrawn through rebuildOutcome.
class MarketWindowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a market window")
    Q_PROPERTY(QString marketId READ marketId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString tabTitle READ tabTitle CONSTANT)
    /// The market's outcomes in runner order (outcomeOption values).
    Q_PROPERTY(QVariantList outcomes READ outcomeList CONSTANT)
    /// StockMarketState by number: 0 closed, 1 open, 2 suspended.
    Q_PROPERTY(int state READ stateNumber NOTIFY stateChanged)
    Q_PROPERTY(bool isInPlay READ isInPlay NOTIFY isInPlayChanged)
    Q_PROPERTY(bool isTrading READ isTrading NOTIFY isTradingChanged)
    Q_PROPERTY(bool isLive READ isLive NOTIFY isLiveChanged)
    /// "IN-PLAY", "OPEN", "SUSPENDED" or "CLOSED".
    Q_PROPERTY(QString stateText READ stateText NOTIFY stateTextChanged)
    /// The market's subscription succeeded.
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(bool keepInPlay READ keepInPlay WRITE setKeepInPlay NOTIFY keepInPlayChanged)
    Q_PROPERTY(bool cancelUnmatched READ cancelUnmatched WRITE setCancelUnmatched NOTIFY
                   cancelUnmatchedChanged)
    Q_PROPERTY(bool canKeepInPlay READ canKeepInPlay NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool oneClick READ oneClick WRITE setOneClick NOTIFY oneClickChanged)
    Q_PROPERTY(bool stakeIsLiability READ stakeIsLiability WRITE setStakeIsLiability NOTIFY
                   stakeIsLiabilityChanged)
    Q_PROPERTY(bool showPresets READ showPresets WRITE setShowPresets NOTIFY showPresetsChanged)
    Q_PROPERTY(bool pinSpread READ pinSpread WRITE setPinSpread NOTIFY pinSpreadChanged)
    Q_PROPERTY(bool showOrderPanel READ showOrderPanel WRITE setShowOrderPanel NOTIFY
                   showOrderPanelChanged)
    Q_PROPERTY(bool showTraded READ showTraded NOTIFY showTradedChanged)
    /// The stake a new order starts with, "0.##".
    Q_PROPERTY(QString defaultStakeText READ defaultStakeText NOTIFY lastStakeChanged)
    /// The quick-stake buttons' stakes, "0.##".
    Q_PROPERTY(QStringList stakePresets READ stakePresetTexts NOTIFY stakePresetsChanged)
    Q_PROPERTY(bool isFavourite READ isFavourite NOTIFY isFavouriteChanged)
    /// Lit for 140 ms after each redraw.
    Q_PROPERTY(bool lamp READ lamp NOTIFY lampChanged)
    Q_PROPERTY(QString countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(bool isCountingUp READ isCountingUp NOTIFY isCountingUpChanged)
    Q_PROPERTY(QString eventTime READ eventTime CONSTANT)
    Q_PROPERTY(bool hasEventTime READ hasEventTime CONSTANT)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY scoreTextChanged)
    Q_PROPERTY(bool hasScore READ hasScore NOTIFY scoreTextChanged)
    Q_PROPERTY(QString gameMinute READ gameMinute NOTIFY gameMinuteChanged)
    Q_PROPERTY(bool hasGameMinute READ hasGameMinute NOTIFY gameMinuteChanged)
    Q_PROPERTY(bool hasBoard READ hasBoard NOTIFY hasBoardChanged)
    Q_PROPERTY(vexlane::GameBoardModel* board READ board CONSTANT)
    /// The event's markets for the picker (marketOption values), filled once by the attach.
    Q_PROPERTY(QVariantList eventMarkets READ eventMarketList NOTIFY eventMarketsChanged)
    Q_PROPERTY(vexlane::RelayCommand* toggleFavouriteCommand READ toggleFavouriteCommand CONSTANT)
    /// Opens the marketOption given as parameter in its ladder window.
    Q_PROPERTY(vexlane::RelayCommand* openMarketCommand READ openMarketCommand CONSTANT)
    /// Resting orders (role `card`), newest first.
    Q_PROPERTY(QAbstractItemModel* currentOrders READ currentOrdersModel CONSTANT)
    /// Pending and failed orders and the placeholders of sends (role `card`), newest first.
    Q_PROPERTY(QAbstractItemModel* unacceptedOrders READ unacceptedOrdersModel CONSTANT)
    /// Fills (role `trade`), newest first.
    Q_PROPERTY(QAbstractItemModel* trades READ tradesModel CONSTANT)
    /// Staged orders of the depth grid (role `draft`), newest first.
    Q_PROPERTY(QAbstractItemModel* drafts READ draftsModel CONSTANT)
    /// Cancels the ownOrder card given as parameter; each card busy until its answer.
    Q_PROPERTY(vexlane::AsyncCommand* cancelCommand READ cancelCommand CONSTANT)
    /// Sends the draft given as parameter; each draft busy until its answer.
    Q_PROPERTY(vexlane::AsyncCommand* sendDraftCommand READ sendDraftCommand CONSTANT)
    Q_PROPERTY(vexlane::RelayCommand* removeDraftCommand READ removeDraftCommand CONSTANT)

public:
    using SendOutcome = OrderRoad::SendOutcome;

    ~MarketWindowViewModel() override;

    // --- the parts ------------------------------------------------------------------------
    /// The order options and stakes, shared by all the window's views.
    MarketWindowOptions& options() const { return *m_options; }
    /// The clock line, score line and board.
    MarketClock& marketClock() const { return *m_marketClock; }
    /// The event's other markets.
    EventMarkets& events() const { return *m_events; }
    /// The own orders, fills and drafts.
    OwnOrderLists& lists() const { return *m_lists; }

    // --- the market and its state ---------------------------------------------------------
    const StockMarketPtr& market() const { return m_market; }
    /// What a stake wins on this market, as its position book counts it: the rule the
    /// window's order, draft and fill cards show their figures by.
    CardWinRule winRule() const;
    const QString& marketId() const { return m_marketId; }
    const QString& title() const { return m_title; }
    const QString& subtitle() const { return m_subtitle; }
    QString tabTitle() const;
    const QList<OutcomeOption>& outcomes() const { return m_outcomes; }
    QVariantList outcomeList() const;
    /// The tick ladder once known; null before.
    const std::shared_ptr<const StockLadder>& ladder() const { return m_ladder; }
    /// A ladder the opener read before the attach; used when it holds a price.
    void setPreloadedLadder(std::shared_ptr<const StockLadder> ladder);
    int stateNumber() const { return static_cast<int>(m_state); }
    bool isInPlay() const { return m_isInPlay; }
    void setIsInPlay(bool isInPlay);
    bool isTrading() const { return m_state == StockMarketState::Open; }
    bool isLive() const { return isTrading() && m_isInPlay; }
    QString stateText() const;
    bool isConnected() const { return m_isConnected; }
    bool isFavourite() const { return m_isFavourite; }
    bool lamp() const { return m_lamp; }
    RelayCommand* toggleFavouriteCommand();

    // --- forwards to the options, the clock and the event's markets -----------------------
    bool keepInPlay() const;
    void setKeepInPlay(bool value);
    bool cancelUnmatched() const;
    void setCancelUnmatched(bool value);
    bool canKeepInPlay() const;
    bool oneClick() const;
    void setOneClick(bool value);
    bool stakeIsLiability() const;
    void setStakeIsLiability(bool value);
    bool showPresets() const;
    void setShowPresets(bool value);
    bool pinSpread() const;
    void setPinSpread(bool value);
    bool showOrderPanel() const;
    void setShowOrderPanel(bool value);
    bool showTraded() const;
    void setLastStake(const Decimal& stake);
    Decimal defaultStake() const;
    QString defaultStakeText() const;
    QStringList stakePresetTexts() const;
    QString countdown() const;
    bool isCountingUp() const;
    QString eventTime() const;
    bool hasEventTime() const;
    QString scoreText() const;
    bool hasScore() const;
    QString gameMinute() const;
    bool hasGameMinute() const;
    bool hasBoard() const;
    GameBoardModel* board() const;
    QVariantList eventMarketList() const;
    RelayCommand* openMarketCommand();

    // --- operations -----------------------------------------------------------------------
    /// Starts the window (subscribes, hooks the adapter, reads ladder, own orders, balance,
    /// event markets, traded volume). Throws "No venue is connected." without an adapter,
    /// and what the own-state load or the balance refresh throws. Run once.
    QCoro::Task<void> onAttachedAsync();
    /// Tells of an attach that failed: an Error line and an error toast with its message. The
    /// window stays open and usable.
    void reportAttachFailure(const std::exception& error) const;
    /// Ends the window's life: stops the timers and unhooks every handler. The market stays
    /// subscribed at the adapter.
    void close();
    bool isClosed() const { return m_closed; }
    /// The adapter's capability; before the attach the session's current adapter's.
    bool supports(StockCapability capability) const;
    /// Redraws every outcome whose book changed since the last redraw, once each.
    void redrawStale();

    // --- forwards to the own-order lists and the order road -------------------------------
    const QList<OwnOrderViewModel*>& cards() const;
    const QList<OwnOrderViewModel*>& workingCards() const;
    QList<TradeViewModel*> trades() const;
    QList<DraftOrderViewModel*> drafts() const;
    bool isPriming() const;
    QAbstractItemModel* currentOrdersModel() const;
    QAbstractItemModel* unacceptedOrdersModel() const;
    QAbstractItemModel* tradesModel() const;
    QAbstractItemModel* draftsModel() const;
    AsyncCommand* cancelCommand();
    AsyncCommand* sendDraftCommand();
    RelayCommand* removeDraftCommand();
    /// Sends one order kept in play as the window's choice says. WARNING: places a real order.
    QCoro::Task<SendOutcome> sendOrderAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                            Decimal price, Decimal size);
    /// WARNING: cancels a real order and places a new one.
    QCoro::Task<bool> moveOrderAsync(QString orderId, Decimal price);
    /// WARNING: places a real order, and may cancel one.
    QCoro::Task<SendOutcome> hedgeAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                        Decimal price, Decimal size);
    bool isGreening(const QString& outcomeId) const;
    /// WARNING: cancels a real order.
    QCoro::Task<void> cancelAsync(QPointer<OwnOrderViewModel> card);
    /// WARNING: cancels a real order.
    void cancelById(const QString& orderId);
    /// Stages an order of the grid, with the window's default stake, at the top of the drafts.
    DraftOrderViewModel* addDraft(const QString& outcomeId, StockSide side, const Decimal& price);
    /// WARNING: places a real order.
    QCoro::Task<void> sendDraftAsync(QPointer<DraftOrderViewModel> draft);

    // --- ladder columns -------------------------------------------------------------------
    /// Every outcome column of a ladder, for a column's outcome picker; none here.
    virtual QList<OutcomeLadderColumn*> allColumns() const;
    /// Shows the outcome of `picked` in the place of `column` (or swaps the two shown
    /// columns); nothing here.
    virtual void pickRunner(OutcomeLadderColumn* column, OutcomeLadderColumn* picked);

Q_SIGNALS:
    void stateChanged();
    void isInPlayChanged();
    void isTradingChanged();
    void isLiveChanged();
    void stateTextChanged();
    void isConnectedChanged();
    void keepInPlayChanged();
    void cancelUnmatchedChanged();
    void capabilitiesChanged();
    void oneClickChanged();
    void stakeIsLiabilityChanged();
    void showPresetsChanged();
    void pinSpreadChanged();
    void showOrderPanelChanged();
    void showTradedChanged();
    void lastStakeChanged();
    void stakePresetsChanged();
    void isFavouriteChanged();
    void lampChanged();
    void countdownChanged();
    void isCountingUpChanged();
    void scoreTextChanged();
    void gameMinuteChanged();
    void hasBoardChanged();
    void eventMarketsChanged();
    /// A green-up of the outcome went out or came back (isGreening).
    void greeningChanged(const QString& outcomeId);

protected:
    /// A model of `market` on `context`'s services; `toasts` (may be null) shows its notices
    /// and must outlive the model.
    MarketWindowViewModel(MarketWindowContext context, StockMarketPtr market,
                          INotificationShow* toasts, QObject* parent = nullptr);

    /// The tick ladder was set; it may be null or hold no price.
    virtual void onLadderLoaded(const std::shared_ptr<const StockLadder>& ladder) = 0;
    /// The tick ladder was replaced after a tick-size change; here onLadderLoaded.
    virtual void onLadderChanged(const std::shared_ptr<const StockLadder>& ladder);
    virtual void onLastTrade(const StockLastTrade& lastTrade);
    /// Redraws one outcome from its book.
    virtual void rebuildOutcome(const QString& outcomeId) = 0;
    /// Recomputes one outcome's own orders, fills and profit.
    virtual void recomputeOutcome(const QString& outcomeId);
    virtual void onPinSpreadToggled();
    virtual void setTraded(const QList<StockTradedLevel>& traded);
    /// The window is closing: stop what the derived class runs.
    virtual void onClosing();
    /// A fill card was added at the top of the fills.
    virtual void onTradeAdded(TradeViewModel* card);
    /// A fill card was taken off the fills: the venue withdrew its fill.
    virtual void onTradeRemoved(TradeViewModel* card);
    /// A card should (`show`) or should no longer be shown on its outcome's column.
    virtual void syncOrderCard(OwnOrderViewModel* card, bool show);

    const MarketWindowContext& context() const { return m_context; }
    const Logger& logger() const { return m_context.logger; }
    INotificationShow* toasts() const { return m_toasts; }

private:
    /// Shows a toast when the window has a toast host.
    void notify(NotificationType type, const QString& title, const QString& body) const;
    /// The outcome is one of this market's runners.
    bool belongsHere(const QString& outcomeId) const;
    /// The outcome's title, else `fallback` when not empty, else the id.
    QString titleFor(const QString& outcomeId, const std::optional<QString>& fallback) const;
    void setState(StockMarketState state);
    void setIsConnected(bool value);
    void setLamp(bool value);
    /// Lights the lamp for 140 ms.
    void blink();
    void toggleFavourite();
    /// Re-reads the value of the open positions.
    QCoro::Task<void> refreshBalanceAsync();
    void setIsFavourite(bool value);
    void onStateChanged();
    void onIsInPlayChanged(bool value);
    /// The settings were saved (the options have followed them): every outcome is redrawn.
    void onSettingsChanged();
    void onFavouritesChanged();
    void startRedraw();
    void markStale(qsizetype runnerIndex);
    /// The adapter's updates: each applied when it is this market's or game; order updates
    /// go to the own-order lists.
    void onPriceUpdated(const StockPriceUpdate& update);
    void onGameUpdated(const StockGameUpdate& update);
    /// State, books, stale outcomes, traded volume, last trade and tick change.
    void applyPrice(const StockPriceUpdate& update);
    /// A new tick ladder: this market's when its size differs, another's only when finer.
    void changeLadder(const QString& sourceMarketId, std::shared_ptr<const StockLadder> ladder);
    /// Follows the market's game at the adapter; failures are logged.
    QCoro::Task<void> followGameAsync(std::shared_ptr<IStock> stock);
    QCoro::Task<void> loadLadderAsync(std::shared_ptr<IStock> stock);
    QCoro::Task<void> loadTradedAsync(std::shared_ptr<IStock> stock);
    void hookStock(IStock& stock);
    void disconnectStock();

    MarketWindowContext m_context;
    StockMarketPtr m_market;
    INotificationShow* m_toasts;
    QString m_marketId;
    QString m_title;
    QString m_subtitle;
    QList<OutcomeOption> m_outcomes;
    QStringList m_runnerIds;
    /// Index of each runner id in m_runnerIds.
    QHash<QString, qsizetype> m_runnerIndex;
    std::shared_ptr<const StockLadder> m_ladder;
    std::shared_ptr<const StockLadder> m_preloadedLadder;
    std::shared_ptr<IStock> m_stock;
    QList<QMetaObject::Connection> m_stockHooks;
    QMetaObject::Connection m_favouritesHook;

    StockMarketState m_state = StockMarketState::Closed;
    bool m_isInPlay = false;
    bool m_isConnected = false;
    bool m_isFavourite = false;
    bool m_lamp = false;
    bool m_closed = false;
    bool m_attached = false;

    /// Outcomes whose book changed since the last redraw: a flag per runner and the
    /// runners' indices in the order they were first marked.
    std::vector<char> m_staleFlags;
    std::vector<qsizetype> m_stale;
    std::vector<qsizetype> m_staleWork;

    std::unique_ptr<MarketWindowOptions> m_options;

    ClockTimer m_lampTimer;
    ClockTimer m_staleTimer;

    std::unique_ptr<MarketClock> m_marketClock;
    std::unique_ptr<EventMarkets> m_events;

    RelayCommand* m_toggleFavouriteCommand = nullptr;

    std::unique_ptr<OwnOrderLists> m_lists;
    std::unique_ptr<OrderRoad> m_road;
};

} // namespace vexlane
