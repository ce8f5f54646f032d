#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/Decimal.h"
#include "betdex/stock/BetDexStock.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeWebSocketServer.h"
#include "fakes/venues/VenueFaults.h"

namespace vexlane {
class Clock;
}

namespace vexlane::fakes {

/// A BetDEX exchange on loopback: the REST API on a FakeHttpServer, the stream on a
/// FakeWebSocketServer. Out of the box it answers nothing (tests script the answers
/// themselves); `open()` makes it an exchange: one app, API key and wallet; one event with
/// two markets; books that
/// the stream sends as a snapshot on subscription and then as updates; orders checked on
/// arrival, answered and echoed on the stream with their later fills; cancels; a wallet
/// whose balance follows the stakes at risk. UI thread only.
class BetDexVenue : public QObject {
    Q_OBJECT
public:
    /// An outcome's liquidity: price → amount, offered by backers ("For") and by layers
    /// ("Against").
    struct Outcome {
        QString id;
        QString title;
        std::map<Decimal, Decimal> forSide;
        std::map<Decimal, Decimal> againstSide;
    };
    struct Market {
        QString id;
        QString name;
        QString type;
        QList<Outcome> outcomes;
        Outcome* outcome(const QString& outcomeId);
    };
    struct Order {
        QString id;
        QString marketId;
        QString outcomeId;
        QString side; ///< "For" or "Against"
        Decimal price;
        Decimal stake;
        Decimal matched;
        Decimal voided;
        bool keepWhenInPlay = false;
        QDateTime createdAt;
        Decimal unmatched() const { return stake - matched - voided; }
        QString status() const;
    };

    static constexpr char kAppId[] = "app-1";
    static constexpr char kApiKey[] = "secret-api-key";
    static constexpr char kWalletId[] = "wal-1";
    static constexpr char kAccess[] = "ACCESS-1";
    static constexpr char kEventId[] = "evt-1";
    static constexpr char kEventName[] = "Arsenal v Chelsea";
    static constexpr int kFunds = 1000;

    explicit BetDexVenue(QObject* parent = nullptr);
    ~BetDexVenue() override;

    /// Adapter options whose REST base and stream are this venue's, on `clock` (null: the
    /// system's).
    betdex::BetDexStockOptions stockOptions(Clock* clock) const;
    /// An adapter on this venue, on `clock`, with the account's credentials set; not yet
    /// logged in.
    std::shared_ptr<betdex::BetDexStock> adapter(Clock* clock) const;
    /// Serves the exchange from its state (see the class note).
    void open();
    FakeHttpServer& http() { return m_http; }
    FakeWebSocketServer& stream() { return m_ws; }
    VenueFaults& faults() { return m_faults; }

    QList<Market>& markets() { return m_markets; }
    Market* market(const QString& marketId);
    /// Sets one level (an amount of 0 removes it) and streams it to the market's subscribers.
    void setOffer(const QString& marketId, const QString& outcomeId, bool forSide, Decimal price,
                  Decimal amount);
    /// Changes a level without streaming it (seen in the next snapshot only).
    void setOfferQuietly(const QString& marketId, const QString& outcomeId, bool forSide,
                         Decimal price, Decimal amount);
    /// Matches `stake` more of an order at its price and streams the change.
    void fill(const QString& orderId, Decimal stake);
    /// The next order placed has `stake` of it matched as it arrives (at its price), and its
    /// answer says so.
    void matchNextPlacementInPart(const Decimal& stake) { m_matchNextPart = stake; }
    /// Ends what is left of a working order on the venue's own, now: its unmatched stake is
    /// voided, a lapse (the market turned in play) and another client's cancel alike; the
    /// stream tells it as any change, to whoever is subscribed (nobody while it is down). An
    /// order with nothing unmatched is left.
    void end(const QString& orderId, VenueEnd how);
    /// end() as the next cancel arrives, before the venue carries it out: the cancel finds
    /// nothing left to cancel.
    void endAsNextCancelArrives(const QString& orderId, VenueEnd how);
    /// The next cancel is carried out, but answered with the order as it stood before, still
    /// working: BetDEX answers so a cancel whose void it has not made yet.
    void answerNextCancelBeforeVoiding() { m_answerCancelEarly = true; }
    /// Whether the newest stream connection has subscribed `marketId`'s prices: its
    /// changes stream.
    bool streams(const QString& marketId) const;
    /// Aborts every stream connection, as a server that died would.
    void dropStream();
    /// The next order subscription stands only `ms` after it arrives (the exchange answers
    /// none and sends no image): what is streamed of the orders meanwhile misses it.
    void delayNextOrderSubscription(int ms) { m_orderSubscriptionDelayMs = ms; }
    /// Whether the newest stream connection has the account's order subscription standing:
    /// its orders' changes stream.
    bool streamsOrders() const;
    /// Whether the venue has confirmed the authentication of the newest stream connection.
    bool confirmedAuthentication() const;
    /// While held, the venue answers no authenticate frame; letting go answers those it held
    /// back, on their connections.
    void holdAuthentication(bool held);
    /// Whether the market answers list each outcome's "ordering" (they do unless told not
    /// to); the stream numbers a market's outcomes from 1 in their order either way.
    void listOrdering(bool listed) { m_listOrdering = listed; }

    const QList<Order>& orders() const { return m_orders; }
    Order* order(const QString& orderId);
    /// Bodies of every order creation and the ids of every cancel, as received.
    const QList<QJsonObject>& placements() const { return m_placements; }
    const QStringList& cancels() const { return m_cancels; }
    int refusedForSession() const { return m_refused; }
    /// The wallet's balance less what open and matched stakes put at risk.
    Decimal available() const;
    /// The price ladder of every market.
    static QList<Decimal> ladder();

private:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest&)>;
    void route(const QString& method, const QString& path, const QString& op, Handler handler);
    void onFrame(int connection, const QString& frame);
    void sendSnapshot(int connection, const Market& market);
    /// Answers an authenticate frame on `connection`: confirmed when `good`, else refused.
    void answerAuthentication(int connection, bool good);
    void sendOrder(const Order& order, const QJsonArray& trades);
    QJsonObject orderJson(const Order& order) const;
    QJsonObject marketJson(const Market& market) const;
    QJsonObject marketEnvelope(const QList<const Market*>& markets) const;
    QJsonObject eventJson() const;
    FakeHttpResponse place(const FakeHttpRequest& request);
    FakeHttpResponse cancel(const QString& orderId);

    FakeHttpServer m_http;
    FakeWebSocketServer m_ws;
    VenueFaults m_faults;
    QList<Market> m_markets;
    QList<Order> m_orders;
    QList<QJsonObject> m_placements;
    QStringList m_cancels;
    int m_refused = 0;
    int m_nextOrder = 1;
    std::optional<Decimal> m_matchNextPart;
    int m_nextTrade = 1;
    /// Every fill so far as the trades read answers it, newest first.
    QJsonArray m_trades;
    QDateTime m_start;
    QHash<int, QSet<QString>> m_priceSubs;
    QSet<int> m_orderSubs;
    int m_orderSubscriptionDelayMs = 0;
    QSet<int> m_confirmed;
    bool m_holdAuthentication = false;
    /// Authenticate frames held back: their connection, and whether the token was good.
    QList<std::pair<int, bool>> m_heldAuthentications;
    bool m_listOrdering = true;
    bool m_answerCancelEarly = false;
    QSet<int> m_walletSubs;
};

} // namespace vexlane::fakes
