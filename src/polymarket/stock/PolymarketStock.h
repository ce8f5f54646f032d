#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/OrderedMap.h"
#include "base/async/AsyncMutex.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "net/FastWebStatus.h"
#include "polymarket/net/PolyBookRecords.h"
#include "polymarket/net/PolyCatalogueRecords.h"
#include "polymarket/net/PolyNetwork.h"
#include "polymarket/net/PolyStreamRecords.h"
#include "polymarket/net/PolymarketHosts.h"
#include "polymarket/stock/IPolymarketBrowse.h"
#include "polymarket/stock/PolyMarketMap.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "polymarket/stock/PolyVenue.h"
#include "polymarket/stock/PolymarketLegs.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "polymarket/stock/PolymarketRunner.h"
#include "stock/BetStock.h"
#include "stock/StockAdapter.h"

namespace vexlane {

class PolyBalances;
class PolyCaches;
class PolyCatalogue;
class PolyLiveChannels;
class PolyMarketBooks;
class PolyMarketOpening;
class PolyOwnOrders;
class PolyRedeem;
class PolymarketClobClient;
class PolymarketDataClient;
class PolymarketGammaClient;
class PolymarketRelayerClient;

/// Where a Polymarket adapter connects and what it signs with. The venue's own services
/// unless a test points it at loopback fakes.
struct PolymarketStockOptions {
    QString clobBase = PolymarketHosts::clob();
    QString gammaBase = PolymarketHosts::gamma();
    QString dataBase = PolymarketHosts::data();
    QString relayerBase = PolymarketHosts::relayer();
    /// The live channels' WebSocket addresses.
    QString marketStreamUri = PolymarketHosts::marketChannel();
    QString userStreamUri = PolymarketHosts::userChannel();
    QString sportsStreamUri = PolymarketHosts::sportsChannel();
    /// The venue's web site, named in the refusal of a wallet that is not set up yet.
    QString webSite = PolymarketHosts::webSite();
    /// The 32-byte builder code ("0x" and 64 hex digits) put into every order; "0x" and
    /// 64 zeros when empty.
    QString builderCode;
    /// Runs the balance check and the cache ages; the system clock when null.
    Clock* clock = nullptr;
    /// The zone whose calendar days the browser's date windows count; the system's when none.
    std::optional<QTimeZone> timeZone;
};

/// Polymarket as an exchange of the model. Outcome tokens priced as probabilities are shown
/// as runners in decimal odds: a YES/NO market shows its YES token, whose NO side folds onto
/// it flipped. setCredentials takes the mode ("session" in any case for a session key), the
/// signer private key and the funder wallet; loginAsync derives the order-book credentials
/// and settles the deposit wallet orders are signed for. Runner ids are outcome-token ids;
/// a market id is a condition id ("0x...") or a catalogue event id standing for the event's
/// YES/NO markets as its runners.
class PolymarketStock : public BetStock, public IPolymarketBrowse {
    Q_OBJECT

public:
    explicit PolymarketStock(PolymarketStockOptions options = {}, QObject* parent = nullptr);
    ~PolymarketStock() override;

    // ---- IStock ----
    /// TradedVolume, LiveScores and Redeem.
    bool supports(StockCapability capability) const override;
    /// False without a signer key. Throws InvalidOperationException for a session key without
    /// its wallet, a refused authentication ("Polymarket login failed: " + reason) and an
    /// account older than the deposit wallets; an authentication that got no answer throws
    /// TimeoutException, one that failed on the network or the server HttpRequestException.
    QCoro::Task<bool> loginAsync(CancellationToken cancel) override;
    /// One "pUSD" balance; empty without credentials or an answer.
    QCoro::Task<QList<StockBalance>> getBalancesAsync(CancellationToken cancel) override;
    /// Pushes the balances now, then every 30 s and after own order updates (coalesced: one
    /// read at a time, at most one waiting). Runs once per adapter.
    QCoro::Task<void> subscribeBalancesAsync(CancellationToken cancel) override;
    /// The markets of the filter's event, or a page of the busiest markets (PolyCatalogue).
    QCoro::Task<StockMarketPage> getMarketsAsync(StockMarketFilter filter,
                                                 CancellationToken cancel) override;
    /// The markets of an event family in titled sections (PolyCatalogue).
    QCoro::Task<QList<StockMarketSection>> getSectionsAsync(QString eventId,
                                                            CancellationToken cancel) override;
    // ---- IPolymarketBrowse (PolyCatalogue) ----
    QCoro::Task<QList<PolyCategory>> getCategoriesAsync(CancellationToken cancel) override;
    QCoro::Task<StockNodePage> getNodesAsync(StockMarketFilter filter, PolyBrowse browse,
                                             CancellationToken cancel) override;
    void resetBrowseWindow() override;
    /// A condition's market (its YES/NO pair folded to the YES runner), or an event market
    /// whose runners are the event's YES/NO markets. Null when the venue has none.
    QCoro::Task<StockMarketPtr> getMarketAsync(QString marketId, CancellationToken cancel) override;
    /// Odds 1/p for p = tick, 2 tick, ... below 1; null without a tick strictly between 0
    /// and 1.
    QCoro::Task<std::shared_ptr<const StockLadder>>
    getLadderAsync(QString marketId, CancellationToken cancel) override;
    /// Volume per outcome and odds from the public trade tape (at most 5000 trades).
    QCoro::Task<QList<StockTradedLevel>> getTradedAsync(QString marketId,
                                                        CancellationToken cancel) override;
    /// A back buys the runner's token; a lay sells it when the shares are held, else buys
    /// the other outcome at 1 - p. Refusals come back as Failed orders with a code.
    /// Throws InvalidOperationException without a signer key or session.
    /// WARNING: places a real order.
    QCoro::Task<StockOrderPtr> placeOrderAsync(StockOrderRequest request,
                                               CancellationToken cancel) override;
    /// Cancelled (also for an order the venue no longer knows) or Failed with the reason. The
    /// venue names only the orders it cancelled, so the order is read after its answer: one it
    /// cancelled lost its open rest to this cancel (`closed`, absent when the read fails), one
    /// already gone (cancelled elsewhere, matched) lost nothing to it (`closed` 0); the read
    /// gives how it ended. An order said to be gone that reads as working is Failed.
    QCoro::Task<StockOrderPtr> cancelOrderAsync(QString orderId, CancellationToken cancel) override;
    /// One order on the runner that shows it, in odds and stakes (as the open orders); an
    /// empty id (code NOT_FOUND) when the venue answers that it has no such order. A read
    /// that failed throws HttpRequestException.
    QCoro::Task<StockOrderPtr> getOrderAsync(QString orderId, CancellationToken cancel) override;
    /// Open orders on their runners in odds and stakes; empty without a session. A read
    /// that failed throws HttpRequestException.
    QCoro::Task<QList<StockOrderPtr>> getOpenOrdersAsync(CancellationToken cancel) override;
    /// Price the sent odds rounded to one of the venue's ticks (also bought as the other
    /// outcome), and size the stake's shares at that price, to the cent.
    bool sameTerms(const StockOrderRequest& sent, const Decimal& price,
                   const Decimal& size) const override;
    /// A stake buys shares, and an order counts its shares at its own price: a fill at
    /// better odds than its order's bought size x odds shares, which the order counts as
    /// size x odds / order odds.
    Decimal orderTermsOf(const Decimal& size, const Decimal& price,
                         const Decimal& orderPrice) const override;
    /// One row per market of the wallet's open positions.
    QCoro::Task<QList<StockPositionPtr>> getPositionsAsync(CancellationToken cancel) override;
    /// The account's latest own fills, at most `limit` (PolyOwnOrders::readTradesAsync over
    /// all markets).
    QCoro::Task<QList<StockTradePtr>> getTradeHistoryAsync(qint32 limit,
                                                           CancellationToken cancel) override;
    /// Registers the markets' runner tokens (an event id adds its YES/NO markets) with
    /// empty books and warms their fee terms; an already registered market gets a snapshot.
    QCoro::Task<void> subscribeMarketsAsync(QStringList marketIds,
                                            CancellationToken cancel) override;
    /// Completes at once.
    QCoro::Task<void> subscribeGamesAsync(QStringList gameIds, CancellationToken cancel) override;
    /// Redeems the winning shares of a resolved market through the relayer (PolyRedeem).
    QCoro::Task<StockRedeem> redeemAsync(QString marketId, CancellationToken cancel) override;
    /// Stops the balance check. Safe to call more than once.
    void dispose() override;
    void endCalls() override;

    // ---- account ----
    bool sessionMode() const { return m_venue.sessionMode; }
    const std::optional<QString>& wallet() const { return m_venue.wallet; }
    qint32 accountKind() const { return m_venue.accountKind; }
    const PolyNetwork& network() const { return *m_venue.network; }
    /// Trimmed; blank clears it.
    void setRelayerKey(const std::optional<QString>& key);
    const std::optional<QString>& relayerKey() const { return m_venue.relayerKey; }
    /// Null until setCredentials.
    PolymarketClobClient* clobClient() const { return m_venue.clob.get(); }
    /// Categories, browse nodes, market pages and sections.
    PolyCatalogue& catalogue() const { return *m_catalogue; }

    // ---- caches (PolyCaches) ----
    /// The remembered outcome legs of a condition (PolyCaches).
    std::optional<PolymarketLegs> knownLegs(const QString& conditionId) const;

    // ---- own orders (PolyOwnOrders) ----
    /// Replays the latest own trades and the open orders through orderUpdated
    /// (PolyOwnOrders::reconcileOwnStateAsync). Never throws: a failure is logged.
    QCoro::Task<void> reconcileOwnStateAsync();
    /// Raises one update with the fill unless that trade id was raised or failed already
    /// (PolyOwnOrders::raiseOwnFill). Returns whether it was raised.
    bool raiseOwnFill(const PolyFill& fill);
    /// Resting orders as last reported, by order id.
    const OrderedMap<QString, StockOrderUpdate>& knownOrders() const;

    // ---- link ----
    /// Maps the market channel's socket status to the link state; raises linkChanged on a
    /// change.
    void onSocketStatus(FastWebStatus status, const QString& channel);

    // ---- live channels (PolyLiveChannels) ----
    /// Handlers of the market channel (PolyMarketBooks); each raises priceUpdated in decimal
    /// odds.
    void onBook(const PolyBookMessage& message);
    void onPriceChange(const PolyPriceChangeMessage& message);

private:
    void applyCredentials(const QString& mode, const QString& key, const QString& wallet) override;
    bool hasSession() const;
    /// Whether the market channel is up and carries the condition's changes.
    bool followsTicks(const QString& conditionId) const;
    void onOwnOrderForBalance(const StockOrderUpdate& update);
    /// Handler of the sports channel; raises gameUpdated.
    void onSportsGame(const PolySportsMessage& message);

    PolymarketStockOptions m_options;
    /// The clients, signer and wallet every part works over.
    PolyVenue m_venue;

    std::unique_ptr<PolyCaches> m_caches;
    /// Markets and event markets as the model's, and what it remembers of the events.
    std::unique_ptr<PolyMarketOpening> m_opening;
    std::unique_ptr<PolyCatalogue> m_catalogue;
    /// The account's own orders and trades as told.
    std::unique_ptr<PolyOwnOrders> m_orders;
    /// The books of the tokens the market channel follows.
    std::unique_ptr<PolyMarketBooks> m_books;
    std::unique_ptr<PolyBalances> m_balances;
    std::unique_ptr<PolyRedeem> m_redeem;

    std::unique_ptr<PolyLiveChannels> m_live;
};

} // namespace vexlane
