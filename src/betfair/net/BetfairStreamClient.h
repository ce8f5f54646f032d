#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/AsyncMutex.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "base/async/OneShot.h"
#include "betfair/net/BetfairHosts.h"
#include "betfair/net/BetfairSocket.h"
#include "betfair/net/BetfairStreamRecords.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// Gives the current session token of the Betfair login, or nothing when not logged in.
using BetfairSessionSource = std::function<std::optional<QString>()>;

/// Where the stream client connects and how its sockets are made.
struct BetfairStreamClientOptions {
    QString host = BetfairHosts::streamHost();
    quint16 port = BetfairHosts::kStreamPort;
    /// Resolver, TLS settings and clock of every socket; the clock also runs heartbeats,
    /// answer time-outs and back-offs.
    BetfairSocketOptions socket;
};

/// The exchange stream session of one Betfair account. Connects on demand, authenticates,
/// subscribes the markets and the orders asked for, keeps the connection alive with
/// heartbeats, drops it when the server falls silent and, after a lost connection,
/// reconnects with back-off and subscribes everything again. Market and order changes come
/// out through `marketChanged` and `orderChanged`, in stream order.
class BetfairStreamClient : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kAnswerTimeoutMs = 15'000;
    static constexpr qint64 kHeartbeatIntervalMs = 10'000;
    static constexpr qint64 kSilenceLimitMs = 30'000;
    static constexpr std::array<qint64, 6> kBackoffMs{1'000, 2'000, 4'000, 8'000, 15'000, 30'000};
    /// The data sets of every market subscription, in this order.
    static QStringList marketFields();
    /// Sets `at` to the publish time ("pt", milliseconds since 1970 UTC) of a stream
    /// message, in UTC, or to nothing when it has none: what marketChanged and orderChanged
    /// carry. A time this function set before is set anew in place, without allocating
    /// when nothing else shares it.
    static void readPublishTime(const StreamMessage& message, std::optional<QDateTime>& at);

    BetfairStreamClient(QString appKey, BetfairSessionSource session, Logger logger,
                        BetfairStreamClientOptions options = {}, QObject* parent = nullptr);
    ~BetfairStreamClient() override;

    /// Adds `marketIds` to the markets of this client (they stay for its life, also when
    /// this call fails), connects if needed and subscribes all of them. True when the
    /// subscription was accepted (or there is nothing to subscribe). Throws IOException
    /// "Betfair stream closed" when the connection drops while the answer is awaited.
    QCoro::Task<bool> subscribeAsync(QStringList marketIds, CancellationToken cancel = {});
    /// Asks for the account's order changes from now on (also after every reconnect),
    /// connects if needed and subscribes. True when accepted.
    QCoro::Task<bool> subscribeOrdersAsync(CancellationToken cancel = {});
    /// Ends the session for good: no reconnect, waiting calls fail with "Betfair stream
    /// closed", the link goes Down (with linkChanged). The destructor does the same without
    /// emitting anything.
    void dispose();

    StockLink link() const noexcept { return m_link; }
    /// Whether this client was asked for `marketId` and its link is up: the market's book
    /// then comes from its image and changes.
    bool carries(const QString& marketId) const
    {
        return m_link == StockLink::Up && m_markets.contains(marketId);
    }

Q_SIGNALS:
    void linkChanged(vexlane::StockLink link);
    /// One market change of an "mcm" message, with the message's publish time (UTC) if it
    /// had one. Runs on the read path: the next line waits for the handlers.
    void marketChanged(const vexlane::MarketChange& change,
                       const std::optional<QDateTime>& publishTime);
    /// One order market change of an "ocm" message.
    void orderChanged(const vexlane::OrderMarketChange& change,
                      const std::optional<QDateTime>& publishTime);
    /// A connect or authentication attempt failed with this error.
    void faulted(std::exception_ptr error);

private:
    using AnswerSlot = std::shared_ptr<OneShot<StreamMessage>>;

    QCoro::Task<bool> ensureAsync(CancellationToken cancel);
    QCoro::Task<bool> subscribeCurrentAsync(CancellationToken cancel);
    QCoro::Task<bool> subscribeOrdersCurrentAsync(CancellationToken cancel);
    QCoro::Task<std::optional<StreamMessage>> askAsync(qint32 id, QByteArray request,
                                                       CancellationToken cancel);
    QCoro::Task<StreamMessage> waitAnswerAsync(AnswerSlot slot, CancellationToken cancel);
    QCoro::Task<void> heartbeatAsync(QPointer<BetfairSocket> socket, CancellationToken cancel);
    QCoro::Task<void> reconnectAsync();
    void onLine(QByteArrayView line);
    void onMessage(QByteArrayView line, StreamMessage& message,
                   std::optional<QDateTime>& publishTime,
                   const QPointer<BetfairStreamClient>& guard);
    void onClosed(BetfairSocket* socket);
    void setLink(StockLink link);
    qint32 nextId() { return ++m_nextId; }

    struct SocketDeleter {
        void operator()(BetfairSocket* socket) const;
    };

    QString m_appKey;
    BetfairSessionSource m_session;
    Logger m_logger;
    BetfairStreamClientOptions m_options;
    Clock& m_clock;
    AsyncMutex m_lock;
    QHash<qint32, AnswerSlot> m_pending;
    QStringList m_markets;    // every market ever asked for, in the order first asked
    QSet<QString> m_marketSet;
    CancellationSource m_life;
    std::unique_ptr<BetfairSocket, SocketDeleter> m_socket;
    AnswerSlot m_hello;
    qint32 m_nextId = 0;
    bool m_reconnecting = false;
    StockLink m_link = StockLink::Up;
    bool m_authenticated = false;
    bool m_disposed = false;
    bool m_ordersWanted = false;
    // The message of the last line read and its publish time, kept for their storage
    // (onLine).
    StreamMessage m_message;
    std::optional<QDateTime> m_publishTime;
};

} // namespace vexlane
