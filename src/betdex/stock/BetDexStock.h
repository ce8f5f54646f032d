#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include "base/async/AsyncMutex.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "base/async/SharedTask.h"
#include "betdex/net/BetDexRestClient.h"
#include "betdex/net/BetDexStreamClient.h"
#include "betdex/stock/BetDexAccount.h"
#include "betdex/stock/BetDexCatalogue.h"
#include "betdex/stock/BetDexLookups.h"
#include "betdex/stock/BetDexMap.h"
#include "betdex/stock/BetDexOrder.h"
#include "betdex/stock/IBetDexBrowse.h"
#include "net/ApiMeter.h"
#include "net/ApiResponse.h"
#include "net/FastWebStatus.h"
#include "stock/BetStock.h"
#include "stock/StockAdapter.h"

class QNetworkAccessManager;

namespace vexlane::betdex {

/// Where a BetDEX adapter connects. BetDEX's own hosts (by the sandbox switch) unless a test
/// points it at loopback fakes.
struct BetDexStockOptions {
    /// The REST base address (ending in "/"); the host table's when absent.
    std::optional<QString> restBase;
    /// The stream address; the host table's when absent.
    std::optional<QString> streamUri;
    /// TLS settings of the stream (the system defaults when absent).
    std::optional<QSslConfiguration> streamTls;
    /// Runs the session keeper, the REST time-outs and the stream's waits; the system clock
    /// when null.
    Clock* clock = nullptr;
    /// Counts the REST calls; the process meter when null.
    ApiMeter* meter = nullptr;
    /// The zone whose calendar days the browser's date windows count; the system's when
    /// absent.
    std::optional<QTimeZone> timeZone;
};

/// BetDEX as an exchange of the model. setCredentials takes the app id, the API key and the
/// wallet id and builds the REST and stream clients without touching the network;
/// loginAsync opens the REST session and starts the keeper that renews it before it runs
/// out. The stream is opened by the first market (or balance) subscription, which also
/// subscribes the account's orders and wallet; from then on the stream reconnects by
/// itself, and the link is up only once a connection's authentication was confirmed and
/// every subscription sent on it. Stream signals (prices, orders, link) are raised on
/// the stream's receive and connect paths, one message after the other.
class BetDexStock : public BetStock, public IBetDexBrowse {
    Q_OBJECT
public:
    /// Pause of the session keeper after a failed renewal.
    static constexpr qint64 kRenewRetryMs = 30'000;

    explicit BetDexStock(BetDexStockOptions options = {}, QObject* parent = nullptr);
    ~BetDexStock() override;

    // ---- IStock ----
    /// KeepInPlay and CancelUnmatched only.
    bool supports(StockCapability capability) const override;
    /// Opens the REST session. False when BetDEX refused it or granted no access token;
    /// network failures and cancellation throw. A success replaces the session keeper.
    QCoro::Task<bool> loginAsync(CancellationToken cancel) override;
    /// One balance per currency of the wallet; empty when the wallet could not be read.
    QCoro::Task<QList<StockBalance>> getBalancesAsync(CancellationToken cancel) override;
    /// Opens the stream (throws "BetDEX stream did not connect." when it cannot) and pushes
    /// a first reading; every wallet message of the stream then pushes a fresh reading. A
    /// reading that failed or was cancelled pushes nothing: the last balances stay.
    QCoro::Task<void> subscribeBalancesAsync(CancellationToken cancel) override;
    /// One page of markets (open ones unless the filter includes closed ones); the filter's
    /// node id is a BetDEX category whose active events are asked for. An empty page when
    /// the read fails.
    QCoro::Task<StockMarketPage> getMarketsAsync(StockMarketFilter filter,
                                                 CancellationToken cancel) override;
    /// The open markets of an event (at most 20 pages of 200) grouped into sections. Throws
    /// InvalidOperationException with the REST error text ("Failed to load markets" when
    /// there is none) when a page fails.
    QCoro::Task<QList<StockMarketSection>> getSectionsAsync(QString eventId,
                                                            CancellationToken cancel) override;
    /// The market with its outcomes, state and in-play flag; null when BetDEX has no such
    /// market or the read failed.
    QCoro::Task<StockMarketPtr> getMarketAsync(QString marketId, CancellationToken cancel) override;
    /// The market's published price ladder; null when it cannot be read.
    QCoro::Task<std::shared_ptr<const StockLadder>>
    getLadderAsync(QString marketId, CancellationToken cancel) override;
    /// BetDEX reports no traded volume: an empty list at once.
    QCoro::Task<QList<StockTradedLevel>> getTradedAsync(QString marketId,
                                                        CancellationToken cancel) override;
    /// Price and stake go out unchanged. A refusal or a failed call comes back as a Failed
    /// order with BetDEX's code, or "UNKNOWN" when the fate of the order is not known (no
    /// code, or an answer lost after sending: a time-out, a 5xx, a broken connection).
    /// WARNING: places a real order.
    QCoro::Task<StockOrderPtr> placeOrderAsync(StockOrderRequest request,
                                               CancellationToken cancel) override;
    /// The order as BetDEX reports it after the cancel, `closed` its voided stake (what this
    /// cancel took); one answered as still working (not voided yet) is read for what the
    /// cancel took (Cancelled, or Matched where something had matched, without `closed` when
    /// the read fails or still shows it working). When BetDEX answers that it has no such
    /// order or nothing left to cancel, the cancel took nothing (`closed` 0) and the order is
    /// read for how it ended (Cancelled without `matched` when the read fails; a refusal when
    /// it reads as still working). A record read as settled ends as BetDexMap::endSettled has it;
    /// any other refusal is a Failed order with BetDEX's code ("REFUSED" without one), and a lost
    /// answer (one that names no order included) is Failed "UNKNOWN": never a throw.
    QCoro::Task<StockOrderPtr> cancelOrderAsync(QString orderId, CancellationToken cancel) override;
    /// The order; a Failed order whose id is empty when BetDEX answers 404. Any other failed
    /// read throws InvalidOperationException "BetDEX order <id> could not be read: " and the
    /// REST error text.
    QCoro::Task<StockOrderPtr> getOrderAsync(QString orderId, CancellationToken cancel) override;
    /// Pending, unmatched and partly matched orders of the wallet (BetDexOrder rows with
    /// titles and sport), at most 20 pages of 200. Throws InvalidOperationException with the
    /// REST error text ("Failed to load orders" when there is none) when a page fails.
    QCoro::Task<QList<StockOrderPtr>> getOpenOrdersAsync(CancellationToken cancel) override;
    /// The market's orders of the wallet also when matched in full or cancelled, read as
    /// getOpenOrdersAsync reads (same pages, same failure).
    QCoro::Task<QList<StockOrderPtr>> getMarketOrdersAsync(QString marketId, QDateTime since,
                                                           CancellationToken cancel) override;
    /// One BetDexPosition per market with a non-zero exposure, in BetDEX's order; a market
    /// that cannot be read is left out. At most 8 market reads run at a time. Throws
    /// InvalidOperationException with the REST error text ("Failed to load positions" when
    /// there is none) when the positions cannot be read.
    QCoro::Task<QList<StockPositionPtr>> getPositionsAsync(CancellationToken cancel) override;
    /// The latest page of the wallet's trades (1 to 200 of them) as BetDexTrade rows, newest
    /// first. Throws InvalidOperationException with the REST error text ("Failed to load
    /// trades" when there is none) when the read fails.
    QCoro::Task<QList<StockTradePtr>> getTradeHistoryAsync(qint32 limit,
                                                           CancellationToken cancel) override;
    /// Opens the stream if needed (throws "BetDEX stream did not connect." when it cannot),
    /// then subscribes the markets' prices and states. Subscriptions last as long as the
    /// adapter and are sent again after every reconnect.
    QCoro::Task<void> subscribeMarketsAsync(QStringList marketIds,
                                            CancellationToken cancel) override;
    /// BetDEX has no live scores: completes at once.
    QCoro::Task<void> subscribeGamesAsync(QStringList gameIds, CancellationToken cancel) override;
    /// Stops the session keeper and closes the stream for good. Safe to call more than once.
    void dispose() override;
    void endCalls() override;

    // ---- browsing ----
    /// The sports of the catalogue, by name. The catalogue is read once per adapter: callers
    /// share the read in progress, and a read that failed is started again by the next
    /// caller. Throws InvalidOperationException with the REST error text ("Failed to load
    /// sports" or "Failed to load events" when there is none).
    QCoro::Task<QList<BetDexSport>> getSportsAsync(CancellationToken cancel) override;
    /// The catalogue's events that match the request, with their leagues (see browseEvents);
    /// throws as getSportsAsync.
    QCoro::Task<BetDexEventPage> getEventsAsync(BetDexBrowse browse,
                                                CancellationToken cancel) override;
    /// Forgets a catalogue read that ended, so that the next sports or events read fetches
    /// the catalogue again; a read in progress goes on for its callers.
    void resetCatalog() override;

    // ---- session ----
    /// Makes sure the stream is connected and carries the account's order and wallet
    /// subscriptions; false when it could not connect. Concurrent calls connect once.
    QCoro::Task<bool> ensureStreamAsync(CancellationToken cancel);
    /// Set by a successful login.
    std::optional<StockAccount> account() const override { return m_account; }
    /// The addresses chosen by setCredentials; empty before.
    const QString& restBase() const { return m_restBase; }
    const QString& streamUri() const { return m_streamUri; }
    /// Null until setCredentials.
    BetDexRestClient* restClient() const { return m_rest.get(); }
    BetDexStreamClient* streamClient() const { return m_stream.get(); }

protected:
    void applyCredentials(const QString& appId, const QString& apiKey,
                          const QString& walletId) override;

private:
    /// Stores the clients and the credentials and hooks the clients to the adapter.
    void wire(std::unique_ptr<BetDexRestClient> rest, std::unique_ptr<BetDexStreamClient> stream,
              QString appId, QString apiKey, QString walletId);
    QCoro::Task<void> keepSessionAsync(CancellationToken cancel);
    /// The answer to a cancel that found the order gone (`answer`): it took nothing
    /// (`closed` 0), and the order's record, read, says how it ended; Cancelled without
    /// `matched` when it cannot be read; a refusal when it reads as still working.
    QCoro::Task<StockOrderPtr> goneOrderAsync(QString orderId, ApiResponse<Order> answer,
                                              CancellationToken cancel);
    /// The link they set: down while the stream socket is disconnected, connecting while it
    /// connects and until the venue has confirmed the connection's authentication and every
    /// subscription (the account's orders and wallet, the markets' prices and states) has
    /// been sent on it, up then; up while no stream was opened.
    void onSocketStatus(FastWebStatus status, const QString& channel);
    void onSubscribed(const QString& channel);
    void onMarketPrice(const MarketPriceUpdateMessage& message);
    void onMarketStatus(const MarketStatusUpdateMessage& message);
    void onOrderUpdate(const OrderUpdateMessage& message);
    void onWalletUpdate(const WalletUpdateMessage& message);
    QCoro::Task<void> pushBalancesAsync(QString reason, CancellationToken cancel);
    QCoro::Task<BetDexCatalogPtr> loadCatalogAsync(CancellationToken cancel);
    /// Throws InvalidOperationException "Credentials are not set." before setCredentials.
    void requireClients() const;

    BetDexStockOptions m_options;
    Clock* m_clock;
    std::unique_ptr<QNetworkAccessManager> m_http;
    std::unique_ptr<BetDexRestClient> m_rest;
    std::unique_ptr<BetDexStreamClient> m_stream;
    QString m_restBase;
    QString m_streamUri;
    QString m_appId;
    QString m_apiKey;
    QString m_walletId;
    std::optional<CancellationSource> m_keeper;
    AsyncMutex m_streamLock;
    bool m_streamStarted = false;
    /// The account's order and wallet subscriptions are stored on the socket.
    bool m_accountSubscribed = false;
    std::optional<StockAccount> m_account;
    /// Market id → its outcome index, for every market read with getMarketAsync.
    QHash<QString, BetDexMap::OutcomeIndex> m_outcomes;
    /// Cancels the adapter's own detached work (balance pushes, the catalogue read) on dispose.
    CancellationSource m_work;
    /// Balance readings started and the latest one pushed: a reading that ends after a
    /// later one was pushed is dropped.
    quint64 m_balanceReads = 0;
    quint64 m_balancePushed = 0;
    /// The catalogue read, shared by concurrent callers and kept once it succeeded.
    SharedTask<BetDexCatalogPtr> m_catalog{[this] { return loadCatalogAsync(m_work.token()); },
                                           SharedTaskRetry::AfterFailure};
};

} // namespace vexlane::betdex
