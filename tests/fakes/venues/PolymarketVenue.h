#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/Decimal.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeWebSocketServer.h"
#include "fakes/RefusedPort.h"
#include "fakes/venues/VenueBook.h"
#include "fakes/venues/VenueFaults.h"
#include "polymarket/stock/PolymarketStock.h"

namespace vexlane {
class Clock;
}

namespace vexlane::fakes {

/// A Polymarket venue on loopback: the order book, catalogue, data and relayer services on
/// four FakeHttpServers, the market and user channels on two FakeWebSocketServers.
///
/// Out of the box it answers nothing; `open()` makes it a venue: API credentials for any
/// signer whose wallet signature (the L1 headers) verifies, and every private call checked
/// against them (the L2 HMAC); the deposit wallet of that signer deployed at the relayer;
/// one event with two markets (a two-team market and a Yes/No market, tick 0.01); books the
/// market channel sends whole on subscription and then as price changes; orders whose
/// EIP-712 signature must recover to the logged-in signer, answered and echoed on the user
/// channel with their later fills; cancels; a balance and positions that follow the fills;
/// settled positions redeemed through the relayer. Prices are probabilities, sizes shares,
/// money pUSD. UI thread only.
class PolymarketVenue : public QObject {
    Q_OBJECT
public:
    /// One outcome token and its book: probability → shares.
    struct Token {
        QString id;
        QString outcome;
        venue::Levels bids;
        venue::Levels asks;
    };
    struct Market {
        QString conditionId;
        QString question;
        QList<Token> tokens;
        Decimal tick;
        /// Set once the market settled: the token that won.
        std::optional<QString> winner;
        Token* token(const QString& tokenId);
    };
    /// One order as the venue holds it, with what its signature recovered to.
    struct Order {
        QString id;
        QString conditionId;
        QString tokenId;
        QString side; ///< "BUY" or "SELL"
        Decimal price;
        Decimal size; ///< shares
        Decimal matched;
        bool cancelled = false;
        QString maker;
        QString recoveredSigner;
        QDateTime createdAt;
        Decimal open() const { return cancelled ? Decimal() : size - matched; }
        QString status() const;
    };
    /// Shares of one token the wallet holds, and what they cost.
    struct Holding {
        QString tokenId;
        Decimal shares;
        Decimal cost;
    };
    /// One redeem the relayer received.
    struct Redeem {
        QString conditionId;
        QString wallet;
        QString recoveredSigner;
        Decimal paid;
    };

    /// The test account's signer key and the relayer key stored for it.
    static constexpr char kSignerKey[] =
        "0xac0974bec39a17e36ba4a4b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
    static constexpr char kRelayerKey[] = "relayer-key-1";
    static constexpr char kEventId[] = "90001";
    static constexpr char kEventName[] = "Alpha v Beta";
    static constexpr char kCategory[] = "politics";
    static constexpr int kFunds = 1000;

    explicit PolymarketVenue(QObject* parent = nullptr);
    ~PolymarketVenue() override;

    /// Adapter options whose services and channels are this venue's, on `clock` (null: the
    /// system's).
    PolymarketStockOptions stockOptions(Clock* clock) const;
    /// An adapter on this venue, on `clock`, with the test account's signer key set; not yet
    /// logged in.
    std::shared_ptr<PolymarketStock> adapter(Clock* clock) const;
    /// Serves the venue from its state (see the class note).
    void open();

    FakeHttpServer& clob() { return m_clob; }
    FakeHttpServer& gamma() { return m_gamma; }
    FakeHttpServer& data() { return m_data; }
    FakeHttpServer& relayer() { return m_relayer; }
    FakeWebSocketServer& marketChannel() { return m_market; }
    FakeWebSocketServer& userChannel() { return m_user; }
    /// Whether an open connection of the user channel has subscribed: what the channel
    /// sends before that reaches no one.
    bool isUserSubscribed() const
    {
        return std::any_of(m_userSubs.cbegin(), m_userSubs.cend(),
                           [this](int c) { return m_user.isOpen(c); });
    }
    VenueFaults& faults() { return m_faults; }
    /// Whether one of the venue's services holds a request it has not answered yet.
    bool isAnswering() const
    {
        return m_clob.isAnswering() || m_gamma.isAnswering() || m_data.isAnswering() ||
               m_relayer.isAnswering();
    }

    /// The condition ids of the two markets and their tokens, in catalogue order.
    static QString moneylineId();
    static QString totalsId();
    QList<Market>& markets() { return m_markets; }
    Market* market(const QString& conditionId);
    /// The market that lists `tokenId`; null when none does.
    Market* marketOfToken(const QString& tokenId);

    /// Sets one level (0 shares remove it) and sends the change on the market channel. The
    /// price is a copy: it may be read from the level it removes.
    void setLevel(const QString& tokenId, bool bid, Decimal price, Decimal shares);
    /// Changes a level without sending it (seen in the next book only).
    void setLevelQuietly(const QString& tokenId, bool bid, const Decimal& price,
                         const Decimal& shares);
    /// Matches `shares` more of an order at its price: the user channel says so (the order,
    /// then the trade), the wallet holds the shares and pays for them.
    void fill(const QString& orderId, const Decimal& shares);
    /// Orders are stamped with `clock`'s time (null: the system's).
    void useClock(Clock* clock) { m_clock = clock; }
    /// The next placement is matched in full as it arrives (and stays off the open orders).
    void matchNextPlacement() { m_matchNextPlacement = true; }
    /// The next placement crosses for `shares` as it arrives and rests with the rest: its
    /// answer says "matched", with what matched.
    void matchNextPlacementInPart(const Decimal& shares) { m_matchNextPart = shares; }
    /// Ends what is left of a working order on the venue's own, now: the venue cancels it (as
    /// at a game's start) or another client of the account does, told alike; the user channel
    /// tells it to whoever is subscribed (nobody while it is down). An order with nothing open
    /// is left.
    void end(const QString& orderId, VenueEnd how);
    /// end() as the next cancel arrives, before the venue carries it out: the cancel finds
    /// the order already cancelled.
    void endAsNextCancelArrives(const QString& orderId, VenueEnd how);
    /// Settles a market: `winner` is worth 1 a share, its other tokens nothing.
    void settle(const QString& conditionId, const QString& winner);
    /// Gives the wallet `shares` of a token bought earlier at `price`.
    void hold(const QString& tokenId, const Decimal& shares, const Decimal& price);
    /// Aborts every market channel connection, as a server that died would.
    void dropMarketChannel();
    /// Aborts every user channel connection: the own orders' changes stop until a rejoin.
    void dropUserChannel();

    /// The ids of the trades the venue made, oldest first ("trade-1", ...).
    QStringList tradeIds() const;
    /// A trade passes a settlement step ("MINED", "RETRYING", "CONFIRMED"): the user channel
    /// says so and the trade history lists it so. Nothing is matched or taken back.
    void advanceTrade(const QString& tradeId, const QString& status);
    /// A trade fails to settle: the venue takes the match back (the order rests again with
    /// the shares it had, the wallet gets back what it paid), lists the trade as "FAILED"
    /// and says so on the user channel. No order message follows. A trade that failed
    /// already is left as it is.
    void failTrade(const QString& tradeId);

    /// The signer whose credentials the venue issued; empty before a login.
    const QString& signer() const { return m_signer; }
    /// The deposit wallet of that signer, as the relayer knows it.
    const QString& wallet() const { return m_wallet; }
    const QList<Order>& orders() const { return m_orders; }
    Order* order(const QString& orderId);
    /// Bodies of every order post, the ids of every cancel and every redeem, as received.
    const QList<QJsonObject>& placements() const { return m_placements; }
    const QStringList& cancels() const { return m_cancels; }
    const QList<Redeem>& redeems() const { return m_redeems; }
    /// Calls refused for a bad or missing L1 or L2 signature.
    int refusedForAuth() const { return m_refused; }
    /// The wallet's cash: the funds less what matched buys cost and open buys hold back.
    Decimal available() const;
    const QList<Holding>& holdings() const { return m_holdings; }

private:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest&)>;
    void serveClob();
    void serveGamma();
    void serveData();
    void serveRelayer();
    /// A private order-book route: the L2 headers must sign the request.
    void privateRoute(const QString& method, const QString& path, const QString& op,
                      Handler handler);
    bool l1Verified(const FakeHttpRequest& request);
    bool l2Verified(const FakeHttpRequest& request) const;
    FakeHttpResponse issueCredentials(const FakeHttpRequest& request, bool create);
    FakeHttpResponse place(const FakeHttpRequest& request);
    FakeHttpResponse cancel(const FakeHttpRequest& request);
    FakeHttpResponse submit(const FakeHttpRequest& request);
    /// The signer an order's signature recovers to; empty when it recovers to none or does
    /// not cover the order's fields.
    QString orderSigner(const QJsonObject& order) const;
    void onMarketFrame(int connection, const QString& frame);
    void onUserFrame(int connection, const QString& frame);
    void sendBook(int connection, const Market& market, const Token& token);
    void sendToUser(const QJsonObject& message);
    void sendOrder(const Order& order, const QString& type);
    QJsonObject orderJson(const Order& order) const;
    QJsonObject gammaMarketJson(const Market& market, bool withEvent) const;
    QJsonObject eventJson(bool withMarkets) const;
    QJsonObject clobMarketJson(const Market& market) const;
    QJsonArray positionsJson() const;
    Holding* holding(const QString& tokenId);

    FakeHttpServer m_clob;
    FakeHttpServer m_gamma;
    FakeHttpServer m_data;
    FakeHttpServer m_relayer;
    FakeWebSocketServer m_market;
    FakeWebSocketServer m_user;
    /// The sports channel's address: nothing listens there, as no game of this venue is live.
    RefusedPort m_nobody;
    VenueFaults m_faults;
    QList<Market> m_markets;
    QList<Order> m_orders;
    QList<Holding> m_holdings;
    QList<QJsonObject> m_placements;
    QStringList m_cancels;
    QList<Redeem> m_redeems;
    QList<QJsonObject> m_trades;
    QString m_signer;
    QString m_wallet;
    QString m_apiKey;
    QString m_secret;
    QString m_passphrase;
    Decimal m_cash;
    QDateTime m_start;
    int m_refused = 0;
    bool m_matchNextPlacement = false;
    std::optional<Decimal> m_matchNextPart;
    Clock* m_clock = nullptr;
    int m_nextTrade = 1;
    int m_nextTransaction = 1;
    QHash<int, QSet<QString>> m_marketSubs; ///< connection → tokens
    QSet<int> m_userSubs;
    QHash<QString, QString> m_transactions; ///< id → state
};

} // namespace vexlane::fakes
