#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/Decimal.h"
#include "betfair/stock/BetfairStock.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeTlsLineServer.h"
#include "fakes/venues/VenueFaults.h"

class QTimer;

namespace vexlane {
class Clock;
}

namespace vexlane::fakes {

/// A Betfair exchange on loopback: REST and identity on a FakeHttpServer ("/exchange/…",
/// identity of jurisdiction n at "/id<n>/api/"), the exchange stream on a FakeTlsLineServer
/// with the test certificate.
///
/// Out of the box the stream greets every connection and answers every request with
/// SUCCESS (tests script REST answers themselves). `open()` makes it an exchange: one user,
/// one event with two markets, books that stream an image and then deltas, placement that
/// checks each instruction and echoes the bet on the order stream, fills and cancels that
/// move the funds. Sizes are in GBP, the account's currency. UI thread only.
class BetfairVenue : public QObject {
    Q_OBJECT
public:
    /// A runner's offers: price → size, for the backers ("atb", the best the highest) and
    /// the layers ("atl", the best the lowest).
    struct Runner {
        qint64 selectionId = 0;
        QString name;
        std::map<Decimal, Decimal> toBack;
        std::map<Decimal, Decimal> toLay;
    };
    struct Market {
        QString id;
        QString name;
        QString type;
        QList<Runner> runners;
        Runner* runner(qint64 selectionId);
    };
    /// One bet as the venue holds it.
    struct Bet {
        QString betId;
        QString marketId;
        qint64 selectionId = 0;
        QString side; ///< "BACK" or "LAY"
        Decimal price;
        Decimal size;
        Decimal matched;
        Decimal cancelled;
        Decimal lapsed; ///< what the venue lapsed of it on its own (see end())
        QString reference;
        /// As placed: "LAPSE" or "PERSIST" (the order stream's "L" or "P").
        QString persistence = QStringLiteral("LAPSE");
        QDateTime placed;
        /// No longer among the current orders: among the cleared ones (see clear()).
        bool cleared = false;
        Decimal remaining() const { return size - matched - cancelled - lapsed; }
        bool complete() const { return remaining().sign() <= 0; }
    };

    static constexpr qint64 kEventTypeId = 1;
    static constexpr char kEventId[] = "33000001";
    static constexpr char kEventName[] = "Ajax v PSV";
    static constexpr char kCompetitionName[] = "Eredivisie";
    static constexpr char kUser[] = "ann";
    static constexpr char kPassword[] = "pw";
    static constexpr char kAppKey[] = "KEY";
    static constexpr char kToken[] = "TOKEN";

    explicit BetfairVenue(QObject* parent = nullptr);
    /// `rest`: whether REST and identity are plain HTTP (the default) or TLS with the test
    /// certificate (a client must trust the test CA).
    explicit BetfairVenue(FakeTransport rest, QObject* parent = nullptr);
    ~BetfairVenue() override;

    // ---- the wire ----
    static QString identityPath(qint32 jurisdiction, const QString& op);
    static QString betting(const QString& op);
    static QString account(const QString& op);
    /// Adapter options whose every host is this venue's, the given application key and
    /// `clock` (null: the system's). `streamUp` false makes every stream connect fail.
    BetfairStockOptions stockOptions(Clock* clock, std::optional<QString> key = QString::fromLatin1(kAppKey),
                                     bool streamUp = true) const;
    /// An adapter on this venue, on `clock`, with the user's credentials set; not yet
    /// logged in.
    std::shared_ptr<BetfairStock> adapter(Clock* clock) const;
    FakeHttpServer& http() { return m_http; }
    FakeTlsLineServer& stream() { return m_stream; }
    /// The stream's answer to its next request of an op: "drop" (the connection), "hold"
    /// (no answer at all) or a refusal code. Used once.
    QHash<QString, QByteArray> streamAnswer;
    /// The "op" of every line the stream received, in order.
    QStringList streamOps() const;

    // ---- the exchange ----
    /// Serves the exchange from its state (see the class note).
    void open();
    VenueFaults& faults() { return m_faults; }
    QList<Market>& markets() { return m_markets; }
    Market* market(const QString& marketId);
    /// Sets one offer (a size of 0 removes it) and streams the change to every connection
    /// subscribed to the market.
    void setOffer(const QString& marketId, qint64 selectionId, bool toBack, Decimal price,
                  Decimal size);
    /// Changes an offer without streaming it (the change is seen in the next image only).
    void setOfferQuietly(const QString& marketId, qint64 selectionId, bool toBack, Decimal price,
                         Decimal size);
    /// One change of one offer, as streamAt() sends it.
    struct OfferChange {
        QString marketId;
        qint64 selectionId = 0;
        bool toBack = true;
        Decimal price;
        Decimal size; ///< 0 removes the offer
    };
    /// Streams `count` offer changes at a steady `perSecond` rate, change n being `next(n)`,
    /// each sent as setOffer() sends it, on a precise timer of the venue's thread; `written(n)`
    /// runs just before change n's line is written. Returns at once; streamEnded() follows
    /// the last change. A new call replaces a stream still running.
    void streamAt(int perSecond, int count, std::function<OfferChange(int)> next,
                  std::function<void(int)> written = {});

    /// Matches `size` more of a bet at its price and streams the change.
    void fill(const QString& betId, Decimal size);
    /// The next bet placed has `size` of it matched as it arrives (at its price), and its
    /// answer says so.
    void matchNextPlacementInPart(const Decimal& size) { m_matchNextPart = size; }
    /// Ends what is left of a working bet on the venue's own, now: it lapses (sizeLapsed) or
    /// another client cancels it (sizeCancelled); the order stream tells it as any change,
    /// to whoever is subscribed (nobody while the stream is down). A bet done with is left.
    void end(const QString& betId, VenueEnd how);
    /// end() as the next cancelOrders arrives, before the venue carries it out: the cancel
    /// meets a bet already taken or lapsed.
    void endAsNextCancelArrives(const QString& betId, VenueEnd how);
    /// The next cancelOrders is carried out, but its report of each bet it cancelled leaves
    /// out how much it cancelled ("sizeCancelled").
    void leaveOutNextSizeCancelled() { m_leaveOutSizeCancelled = true; }
    /// A bet done with (nothing of it left to match) leaves the current orders: the cleared
    /// orders list it, under "CANCELLED" when nothing of it matched ("LAPSED" when all of it
    /// lapsed), else under "SETTLED" (without an outcome). A bet still working stays as it is.
    void clear(const QString& betId);
    /// Whether the newest stream connection has subscribed `marketId`: its changes stream.
    bool streams(const QString& marketId) const;
    /// Ends the current stream connection at once, as a dying server would.
    void dropStream();
    /// Every bet placed so far, in order.
    const QList<Bet>& bets() const { return m_bets; }
    Bet* bet(const QString& betId);
    /// The bodies of every placeOrders and cancelOrders request, as received.
    const QList<QJsonObject>& placements() const { return m_placements; }
    const QList<QJsonObject>& cancels() const { return m_cancels; }
    /// Requests refused for a missing or wrong session or application key.
    int refusedForSession() const { return m_refusedForSession; }
    /// What the account may still bet: the opening funds less every bet's liability.
    Decimal available() const;
    Decimal exposure() const;
    /// Forgets what a long run has no more use for: the bets no longer live (what they
    /// matched stays in the funds), the placement and cancel bodies, the requests the
    /// server received and the stream's lines.
    void forgetHistory();
    static constexpr int kFunds = 1000;

Q_SIGNALS:
    /// A bet was placed (after its answer was made).
    void betPlaced(const QString& betId);
    /// The last change of streamAt() was written.
    void streamEnded();

private:
    using Handler = std::function<QJsonDocument(const QJsonObject&)>;
    void route(const QString& path, const QString& op, Handler handler);
    void answerStream(int connection, const QByteArray& line);
    void sendImage(int connection, qint32 id, const QString& changeType);
    void sendOrderImage(int connection, qint32 id);
    void sendMarketChange(const QString& marketId, const QJsonObject& change);
    void sendOrderChange(const Bet& bet);
    QJsonObject catalogueOf(const Market& market) const;
    QJsonObject bookOf(const Market& market) const;
    QJsonObject summaryOf(const Bet& bet) const;
    QJsonObject profitOf(const Market& market) const;
    /// `of` of every market the body's "marketIds" name, as one array.
    QJsonDocument eachMarket(const QJsonObject& body,
                             QJsonObject (BetfairVenue::*of)(const Market&) const) const;
    QJsonDocument place(const QJsonObject& body);
    QJsonDocument cancel(const QJsonObject& body);
    QJsonDocument currentOrders(const QJsonObject& body) const;
    QJsonDocument clearedOrders(const QJsonObject& body) const;

    FakeHttpServer m_http;
    FakeTlsLineServer m_stream;
    VenueFaults m_faults;
    bool m_open = false;
    QList<Market> m_markets;
    QList<Bet> m_bets;
    QList<QJsonObject> m_placements;
    QList<QJsonObject> m_cancels;
    int m_refusedForSession = 0;
    Decimal m_forgottenLiability; // of the bets forgetHistory() dropped
    qint64 m_nextBet = 400000000001;
    std::optional<Decimal> m_matchNextPart;
    bool m_leaveOutSizeCancelled = false;
    QDateTime m_start;
    // Per stream connection: the market subscription's id and markets, the order one's id.
    QHash<int, qint32> m_marketSub;
    QHash<int, QSet<QString>> m_subscribed;
    QHash<int, qint32> m_orderSub;
    qint64 m_clk = 0;
    // The paced stream of streamAt().
    struct Paced {
        int perSecond = 0;
        int count = 0;
        int sent = 0;
        std::function<OfferChange(int)> next;
        std::function<void(int)> written;
        QElapsedTimer since;
    };
    void sendDue();
    Paced m_paced;
    std::unique_ptr<QTimer> m_pacer;
};

} // namespace vexlane::fakes
