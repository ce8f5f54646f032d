#pragma once

#include <exception>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "betfair/net/BetfairHosts.h"
#include "betfair/net/BetfairRestClient.h"
#include "betfair/net/BetfairRun.h"
#include "betfair/net/BetfairScoreClient.h"
#include "betfair/net/BetfairStreamClient.h"
#include "betfair/stock/BetfairBrowseRecords.h"
#include "betfair/stock/BetfairFills.h"
#include "betfair/stock/BetfairLive.h"
#include "betfair/stock/BetfairPositionRecords.h"
#include "betfair/stock/IBetfairBrowse.h"
#include "stock/BetStock.h"
#include "stock/StockAdapter.h"

class QNetworkAccessManager;

namespace vexlane {

/// Where a Betfair adapter connects. Betfair's own services unless a test points it at
/// loopback fakes.
struct BetfairStockOptions {
    QString exchangeBase = BetfairHosts::exchangeBase();
    /// The in-play score service.
    QString scoreBase = BetfairHosts::scoreBase();
    /// Identity base address per jurisdiction; Betfair's own when empty.
    BetfairRestClient::IdentityHosts identityHosts;
    /// The application key; the one this build carries when absent.
    std::optional<QString> applicationKey;
    BetfairStreamClientOptions stream;
    /// Runs keep-alive, balance loop and the REST time-outs; the system clock when null.
    Clock* clock = nullptr;
};

/// Betfair as an exchange of the model. setCredentials takes the user name, the password
/// and the jurisdiction (a BetfairJurisdiction name or number, Global when unreadable) and
/// builds the REST and stream clients; loginAsync opens the session and keeps it alive.
/// Order, history and read failures throw InvalidOperationException "Betfair: " followed by
/// Betfair's error code (or the REST error text); the browser reads throw the REST error
/// text. Runner ids are the market id, "/" and the selection id.
class BetfairStock : public BetStock, public IBetfairBrowse {
    Q_OBJECT

public:
    static constexpr qint64 kKeepAliveMs = 15 * 60 * 1000;
    static constexpr qint64 kBalanceMs = 30'000;

    explicit BetfairStock(BetfairStockOptions options = {}, QObject* parent = nullptr);
    ~BetfairStock() override;

    // ---- IStock ----
    /// The stream client's link state; Up before credentials are set.
    StockLink link() const override;
    /// TradedVolume, LiveScores and ScoreBoard; never KeepInPlay or CancelUnmatched.
    bool supports(StockCapability capability) const override;
    /// Throws NotSupportedException "Betfair: this build carries no application key."
    /// without a key; false without user name or password (unless a session is already
    /// held); a refusal throws InvalidOperationException "Betfair: " + code; a call that got
    /// no answer throws TimeoutException, one that failed without Betfair's code (a network
    /// or server error) HttpRequestException. Starts the keep-alive (every 15 minutes).
    QCoro::Task<bool> loginAsync(CancellationToken cancel) override;
    /// One balance in the account currency; empty when the funds could not be read.
    QCoro::Task<QList<StockBalance>> getBalancesAsync(CancellationToken cancel) override;
    /// Pushes the balances now, then every 30 s; one loop per adapter however often called.
    QCoro::Task<void> subscribeBalancesAsync(CancellationToken cancel) override;
    /// An empty page when the read fails.
    QCoro::Task<StockMarketPage> getMarketsAsync(StockMarketFilter filter,
                                                 CancellationToken cancel) override;
    /// One section per market of the event; empty when the read fails.
    QCoro::Task<QList<StockMarketSection>> getSectionsAsync(QString eventId,
                                                            CancellationToken cancel) override;
    /// Catalogue plus current state; null for an id without "." or a market Betfair does not
    /// list. Throws for a market that lists one selection under several handicaps: its
    /// runners cannot be told apart by their runner ids.
    QCoro::Task<StockMarketPtr> getMarketAsync(QString marketId, CancellationToken cancel) override;
    /// Betfair's price table, at once.
    QCoro::Task<std::shared_ptr<const StockLadder>>
    getLadderAsync(QString marketId, CancellationToken cancel) override;
    /// Traded volume per runner and price; also raises a snapshot priceUpdated and the
    /// book's own orders through orderUpdated. Empty when the read fails.
    QCoro::Task<QList<StockTradedLevel>> getTradedAsync(QString marketId,
                                                        CancellationToken cancel) override;
    /// A refusal comes back as a Failed order with Betfair's code; an answer that names no
    /// code, or one lost after the request went out (a time-out, a 5xx, a broken
    /// connection), as a Failed order with "UNKNOWN": the bet may exist and must be read
    /// back. A TIMEOUT report and any other failed call throw. Waits for the order stream's
    /// subscription at most 3 s.
    /// WARNING: places a real order.
    QCoro::Task<StockOrderPtr> placeOrderAsync(StockOrderRequest request,
                                               CancellationToken cancel) override;
    /// Cancels the whole unmatched rest; `closed` is what Betfair reports this cancel took. A
    /// bet already taken or lapsed took nothing (`closed` 0) and answers Matched or Cancelled
    /// as a read of the bet tells (`matched` absent when neither the read nor the stream tells
    /// it); one that reads as still working, and any other refusal, throws. The market of a
    /// bet not met before is looked up among the current bets, then among the cleared ones.
    QCoro::Task<StockOrderPtr> cancelOrderAsync(QString orderId, CancellationToken cancel) override;
    /// The bet among the current orders, else among the cleared ones (cancelled, lapsed,
    /// voided, settled); a Failed order without id when neither lists it. A failed read
    /// throws "Betfair: " + code.
    QCoro::Task<StockOrderPtr> getOrderAsync(QString orderId, CancellationToken cancel) override;
    QCoro::Task<QList<StockOrderPtr>> getOpenOrdersAsync(CancellationToken cancel) override;
    /// The market's current bets of every projection: resting and taken in full alike.
    QCoro::Task<QList<StockOrderPtr>> getMarketOrdersAsync(QString marketId, QDateTime since,
                                                           CancellationToken cancel) override;
    /// One BetfairPosition per market with matched bets, with one exposure per runner.
    QCoro::Task<QList<StockPositionPtr>> getPositionsAsync(CancellationToken cancel) override;
    /// Settled bets as BetfairTrade rows with their market's commission, newest first.
    QCoro::Task<QList<StockTradePtr>> getTradeHistoryAsync(qint32 limit,
                                                           CancellationToken cancel) override;
    /// Subscribes the markets on the stream, then the order stream. Throws "Betfair stream
    /// did not subscribe." when the stream refused the markets.
    QCoro::Task<void> subscribeMarketsAsync(QStringList marketIds,
                                            CancellationToken cancel) override;
    /// Watches the games (empty ids are ignored) and starts the score poll, every 5 s while
    /// any game is watched; a game leaves the watch when its update says it finished.
    /// Completes at once.
    QCoro::Task<void> subscribeGamesAsync(QStringList gameIds, CancellationToken cancel) override;
    /// The games' live scores now, without timelines; empty when the read fails.
    QCoro::Task<QList<StockGameUpdate>> getGamesAsync(QStringList gameIds,
                                                      CancellationToken cancel = {}) override;
    /// Ends keep-alive and balance loop and closes the stream. Safe to call more than once.
    void dispose() override;
    void endCalls() override;

    // ---- the Betfair market browser (throw the REST error text on failure) ----
    /// Event types, sorted by name ignoring case.
    QCoro::Task<QList<BetfairSport>> getSportsAsync(BetfairBrowse browse,
                                                    CancellationToken cancel = {}) override;
    /// Countries (Betfair's order) for racing, competitions (by name) otherwise.
    QCoro::Task<QList<BetfairGroup>> getGroupsAsync(QString sportId, BetfairBrowse browse,
                                                    CancellationToken cancel = {}) override;
    QCoro::Task<QList<BetfairEvent>> getEventsAsync(QString sportId, BetfairBrowse browse,
                                                    std::optional<BetfairGroup> group,
                                                    CancellationToken cancel = {}) override;
    /// The markets of the events, asked 100 events at a time.
    QCoro::Task<QList<BetfairMarket>> getEventMarketsAsync(QStringList eventIds,
                                                           BetfairBrowse browse,
                                                           CancellationToken cancel = {}) override;
    /// The match-odds market of each event, by event id.
    QCoro::Task<OrderedMap<QString, BetfairMarket>>
    getMainMarketsAsync(QString sportId, QStringList eventIds, BetfairBrowse browse,
                        CancellationToken cancel = {}) override;
    /// In-play flag and matched amount per market, 100 markets a request.
    QCoro::Task<QList<BetfairMarketState>>
    getMarketStatesAsync(QStringList marketIds, CancellationToken cancel = {}) override;

    // ---- session ----
    BetfairJurisdiction jurisdiction() const { return m_jurisdiction; }
    const std::optional<QString>& currency() const override { return m_currency; }
    /// GBP to the account currency, for the stream's sizes; 1 until login sets it.
    const Decimal& streamRate() const { return m_streamRate; }
    /// The sign-in run that steps and faults are reported to; the connection card sets it
    /// before login.
    const std::shared_ptr<BetfairRun>& run() const { return m_run; }
    void setRun(std::shared_ptr<BetfairRun> run) { m_run = std::move(run); }
    /// Null until setCredentials.
    BetfairRestClient* restClient() const { return m_rest.get(); }
    BetfairStreamClient* streamClient() const { return m_stream.get(); }
    BetfairScoreClient* scoreClient() const { return m_score.get(); }
    BetfairFills& fills() { return m_fills; }

protected:
    void applyCredentials(const QString& userName, const QString& password,
                          const QString& jurisdiction) override;
    /// A market change of the stream: raises priceUpdated with its update at the stream rate,
    /// then once more for each further runner's last trade.
    virtual void onMarketChange(const MarketChange& change,
                                const std::optional<QDateTime>& publishTime);
    /// An order change of the stream: one orderUpdated per order with a bet id, carrying the
    /// new fill when its matched size grew. Sizes stay as the order stream gives them.
    virtual void onOrderChange(const OrderMarketChange& change,
                               const std::optional<QDateTime>& publishTime);
    /// Raises orderUpdated for every own order of the book, with its new fill, or every
    /// fill known for it when it did not grow.
    void publishOrders(const QString& marketId, const MarketBook& book);
    /// Feeds the fill tracker with the current orders a REST read listed and raises
    /// orderUpdated for each whose matched size grew past what the tracker knew, with that
    /// fill: a match made while the stream was down (an order the stream's image no longer
    /// lists once it is complete) is told this way. False when a handler ended the adapter.
    bool publishReadFills(const QList<CurrentOrderSummary>& orders);

private:
    void wire();
    BetfairRestClient& rest() const;
    QCoro::Task<bool> signInAsync(CancellationToken cancel);
    QCoro::Task<void> completeLoginAsync(CancellationToken cancel);
    QCoro::Task<Decimal> streamRateAsync(CancellationToken cancel);
    QCoro::Task<void> keepAliveAsync(CancellationToken stop);
    QCoro::Task<void> balanceLoopAsync(CancellationToken stop);
    QCoro::Task<void> pushBalancesAsync(CancellationToken cancel);
    struct OrdersWait;
    /// Subscribes the order stream once (again after a failure), waiting for it at most
    /// 3 s; a subscription that takes longer goes on in the background.
    QCoro::Task<void> ensureOrdersAsync(CancellationToken cancel);
    QCoro::Task<void> orderSubscriptionAsync(std::shared_ptr<OrdersWait> wait);
    QCoro::Task<StockOrderPtr> findOrderAsync(QString betId, CancellationToken cancel);
    /// The bet among the cleared ones of each cleared status in turn; none when no status
    /// lists it. A failed read throws.
    QCoro::Task<StockOrderPtr> findClearedOrderAsync(QString betId, CancellationToken cancel);
    /// Every page of the current bets of `projection`; of `marketIds` only, when given.
    QCoro::Task<QList<CurrentOrderSummary>>
    currentOrdersAsync(QString projection, CancellationToken cancel,
                       std::optional<QStringList> marketIds = std::nullopt);
    void reportRejected(const QString& reason) const;

    BetfairStockOptions m_options;
    Clock* m_clock;
    QString m_userName;
    QString m_password;
    BetfairJurisdiction m_jurisdiction = BetfairJurisdiction::Global;
    std::optional<QString> m_currency;
    Decimal m_streamRate = Decimal(1);
    std::shared_ptr<BetfairRun> m_run;
    BetfairFills m_fills;
    // Declared in dependency order: the stream reads the REST client's token, so it goes
    // first when the adapter is destroyed.
    std::unique_ptr<QNetworkAccessManager> m_http;
    std::unique_ptr<BetfairRestClient> m_rest;
    std::unique_ptr<BetfairStreamClient> m_stream;
    std::unique_ptr<BetfairScoreClient> m_score;
    // The stream's changes and the score poll; goes before the clients it reaches.
    std::unique_ptr<BetfairLive> m_live;
    std::optional<CancellationSource> m_keepAlive; // stops the signed-in session's keep-alive
    CancellationSource m_loops;                    // the balance loop; cancelled by dispose
    bool m_ordersSubscribed = false;
    bool m_balanceLoop = false;
    bool m_disposed = false;
};

} // namespace vexlane
