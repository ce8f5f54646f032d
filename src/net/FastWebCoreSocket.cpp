#include "net/FastWebCoreSocket.h"

#include <algorithm>
#include <exception>

#include <QPointer>
#include <QStringEncoder>
#include <QUrl>
#include <QWebSocket>

#include "base/Error.h"
#include "base/Logger.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "base/async/OneShot.h"
#include "net/RawSecrets.h"
#include "net/SafeRequest.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

VEXLANE_DECLARE_ERROR(WebSocketException, Error)

/// The receive buffer kept from one connection to the next.
constexpr qsizetype kKeptBufferBytes = 1024 * 1024;

const Logger& coreLog()
{
    static const Logger log(u"Vexlane.Net.FastWebCoreSocket"_s);
    return log;
}

QString errorText(const std::exception& e)
{
    return exceptionTypeName(e) + u": "_s + exceptionMessage(e);
}

} // namespace

/// One connection: its web socket, its cancellation (ends its silence watch, keep-alive
/// and the derived socket's per-connection work) and what arrived before it was set up.
struct FastWebCoreSocket::Connection {
    QWebSocket* ws = nullptr;
    CancellationSource cancel;
    /// Set once the connect finished; messages before that wait in `early`, so that a
    /// derived socket sees `afterConnected` before the first message.
    bool established = false;
    std::vector<QByteArray> early;
    /// The last error the web socket reported.
    QString error;
    /// Running while a keep-alive ping waits for its pong.
    std::unique_ptr<ClockTimer> pongTimer;
};

FastWebCoreSocket::FastWebCoreSocket(FastWebOptions options, FastWebStats stats, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_stats(std::move(stats)),
      m_clock(m_options.clock ? m_options.clock : &Clock::system()),
      m_sendQueue(std::make_shared<AsyncChannel<QByteArray>>())
{
    m_stats.start(m_clock->utcNow());
    m_lastMessageAtMs = m_clock->monotonicMs();
    detach(sendLoop(), u"FastWebCoreSocket send loop"_s, coreLog());
}

FastWebCoreSocket::~FastWebCoreSocket()
{
    dispose();
    // A handler may delete us from inside one of a web socket's own signals; freeing that
    // web socket here with us would pull it from under its emit. Hand every web socket that
    // is left to the event loop instead.
    const QList<QWebSocket*> left = findChildren<QWebSocket*>(Qt::FindDirectChildrenOnly);
    for (QWebSocket* ws : left) {
        QObject::disconnect(ws, nullptr, this, nullptr);
        ws->setParent(nullptr);
        ws->deleteLater();
    }
}

void FastWebCoreSocket::afterConnected(CancellationToken) {}

bool FastWebCoreSocket::isOpen() const
{
    return m_connection && m_connection->established && m_connection->ws &&
           m_connection->ws->state() == QAbstractSocket::ConnectedState;
}

void FastWebCoreSocket::enqueueFrame(QByteArray frame)
{
    if (!m_disposed)
        m_sendQueue->tryWrite(std::move(frame));
}

void FastWebCoreSocket::logInfo(const QString& text) const
{
    if (m_options.logger)
        m_options.logger->info(text);
}

void FastWebCoreSocket::logError(const QString& text) const
{
    if (m_options.logger)
        m_options.logger->error(text);
}

void FastWebCoreSocket::setStatus(FastWebStatus status)
{
    if (!setIfChanged(m_status, status))
        return;
    m_stats.setStatus(status);
    QPointer<FastWebCoreSocket> self(this);
    Q_EMIT statusEvent(status);
    if (!self)
        return;
    logInfo(u"[CORE] Socket status changed: "_s + toString(status));
}

QString FastWebCoreSocket::trunc(QByteArrayView message)
{
    QString text = RawSecrets::maskFrame(
        QString::fromUtf8(message.first(std::min(message.size(), kLogBytes))));
    if (message.size() > kLogBytes)
        text += u"…(+"_s + QString::number(message.size() - kLogBytes) + u"B)"_s;
    return text;
}

QString FastWebCoreSocket::redact(QByteArrayView frame)
{
    return RawSecrets::maskFrame(QString::fromUtf8(frame.first(std::min(frame.size(), kLogBytes))));
}

// ---- connect -------------------------------------------------------------------------------

QCoro::Task<bool> FastWebCoreSocket::connectAsync(CancellationToken cancel)
{
    if (m_disposed)
        co_return false;
    if (isOpen())
        co_return true;
    m_running = true;
    QPointer<FastWebCoreSocket> self(this);
    AsyncMutex::Guard lock;
    try {
        lock = co_await m_connectLock.scopedLock(cancel);
    } catch (const ObjectDisposedException&) {
        co_return false; // the socket went away while this connect waited its turn
    }
    // Another connect may have finished, or a dispose come, while this one waited.
    if (!self || m_disposed)
        co_return false;
    if (isOpen())
        co_return true;

    setStatus(FastWebStatus::Connecting);
    if (!self || m_disposed)
        co_return false;
    beginConnection();
    QWebSocket* ws = m_connection->ws;
    const QPointer<QWebSocket> wsGuard(ws);
    const CancellationToken connection = m_connection->cancel.token();
    const QString uri = m_options.uri;
    logInfo(u"[CORE] Uri="_s + uri);
    m_stats.addConnectAttempt();

    bool failed = false;
    QString failure;
    bool handshakeFailed = false;
    try {
        // Dispose ends a pending handshake through the connection's token.
        const CancellationSource linked = CancellationSource::createLinked(cancel, connection);
        co_await openWebSocket(ws, uri, linked.token());
        if (self && m_connection && wsGuard && ws->state() != QAbstractSocket::ConnectedState)
            throw WebSocketException(m_connection->error.isEmpty()
                                         ? u"The connection closed during the handshake."_s
                                         : m_connection->error);
    } catch (const WebSocketException& e) {
        failed = true;
        handshakeFailed = true;
        failure = e.message();
    } catch (const std::exception& e) {
        failed = true;
        failure = exceptionMessage(e);
    }
    if (!self)
        co_return false;
    if (m_disposed || connection.isCancellationRequested())
        co_return false; // dispose already closed this connection

    if (!failed) {
        try {
            m_stats.setConnectSuccess(m_clock->utcNow());
            m_lastMessageAtMs = m_clock->monotonicMs();
            setStatus(FastWebStatus::Connected);
            if (!self || m_disposed || connection.isCancellationRequested())
                co_return false;
            // A watch that looks at no interval cannot run; it stays off.
            if (m_options.heartbeatOptions.enabled &&
                m_options.heartbeatOptions.interval.count() > 0)
                detach(heartbeatLoop(connection), u"FastWebCoreSocket silence watch"_s, coreLog());
            detach(keepAliveLoop(connection), u"FastWebCoreSocket keep-alive"_s, coreLog());
            afterConnected(connection);
            if (!self || m_disposed || connection.isCancellationRequested())
                co_return self && !m_disposed && isOpen();
            m_connection->established = true;
            if (const std::shared_ptr<OneShot<void>> opened = std::move(m_opened))
                opened->trySetResult();
            std::vector<QByteArray> early = std::move(m_connection->early);
            for (const QByteArray& message : early) {
                deliver(message);
                if (!self || connection.isCancellationRequested())
                    break;
            }
            co_return !self.isNull() && isOpen();
        } catch (const std::exception& e) {
            failure = exceptionMessage(e);
        } catch (...) {
            failure = u"Unknown error."_s;
        }
        if (!self)
            co_return false;
    }

    // Whatever went wrong, the half-made connection is closed before the retry.
    retireConnection();
    setStatus(FastWebStatus::Disconnected);
    if (!self)
        co_return false;
    m_stats.setConnectFailure();
    logError((handshakeFailed ? u"[CORE] WebSocket handshake failed: "_s
                              : u"[CORE] Connect failed: "_s) +
             failure);
    triggerReconnect();
    co_return false;
}

QCoro::Task<void> FastWebCoreSocket::openWebSocket(QWebSocket* ws, QString uri,
                                                   CancellationToken cancel)
{
    auto done = std::make_shared<OneShot<void>>();
    const auto fail = [done, ws] {
        const QString text = ws->errorString();
        done->trySetException(std::make_exception_ptr(WebSocketException(
            text.isEmpty() ? u"The connection closed during the handshake."_s : text)));
    };
    const QMetaObject::Connection opened =
        connect(ws, &QWebSocket::connected, ws, [done] { done->trySetResult(); });
    const QMetaObject::Connection failed =
        connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), ws, fail);
    const QMetaObject::Connection closed = connect(ws, &QWebSocket::disconnected, ws, fail);
    // The address rule of every request: plain ws only to this machine. Other addresses that
    // are no WebSocket's at all fail below with the library's own reason.
    const QUrl address(uri);
    const QString scheme = address.scheme().toLower();
    if ((scheme == u"ws" || scheme == u"wss") && !SafeRequest::allowsSocket(address)) {
        disconnect(opened);
        disconnect(failed);
        disconnect(closed);
        throw WebSocketException(SafeRequest::socketRefusal(address));
    }
    ws->open(address);
    std::exception_ptr error;
    try {
        co_await done->wait(kHandshakeTimeoutMs, std::move(cancel), *m_clock);
    } catch (...) {
        error = std::current_exception();
    }
    disconnect(opened);
    disconnect(failed);
    disconnect(closed);
    if (error)
        std::rethrow_exception(error);
}

void FastWebCoreSocket::beginConnection()
{
    retireConnection();
    // Between connections no message is being handled: a buffer that grew for a very
    // large message goes back.
    if (m_receiveBuffer.size() > kKeptBufferBytes)
        m_receiveBuffer = QByteArray();
    m_connection = std::make_unique<Connection>();
    m_connection->pongTimer = std::make_unique<ClockTimer>(*m_clock);
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_connection->ws = ws;
    ws->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
    ws->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
    if (m_options.sslConfiguration)
        ws->setSslConfiguration(*m_options.sslConfiguration);
    connect(ws, &QWebSocket::textMessageReceived, this,
            [this, ws](const QString& text) { onText(ws, text); });
    connect(ws, &QWebSocket::binaryMessageReceived, this,
            [this, ws](const QByteArray& bytes) { onBinary(ws, bytes); });
    connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ws] {
        if (m_connection && m_connection->ws == ws)
            m_connection->error = ws->errorString();
    });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] { onDisconnected(ws); });
    connect(ws, &QWebSocket::pong, this, [this, ws] {
        if (m_connection && m_connection->ws == ws)
            m_connection->pongTimer->stop();
    });
}

void FastWebCoreSocket::retireConnection(const QString& closeReason)
{
    if (!m_connection)
        return;
    const std::unique_ptr<Connection> old = std::move(m_connection);
    old->cancel.cancel();
    QWebSocket* ws = old->ws;
    if (!ws)
        return;
    disconnect(ws, nullptr, this, nullptr);
    if (ws->state() == QAbstractSocket::UnconnectedState) {
        ws->deleteLater();
        return;
    }
    // A close frame only goes out on an open connection: one still looking up the host or
    // connecting is dropped, as is one retired without a reason.
    if (closeReason.isNull() || ws->state() != QAbstractSocket::ConnectedState) {
        // Deferred: this may run inside one of the web socket's own signals.
        QMetaObject::invokeMethod(
            ws,
            [ws] {
                ws->abort();
                ws->deleteLater();
            },
            Qt::QueuedConnection);
        return;
    }
    connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
    if (m_inDelivery > 0) {
        QMetaObject::invokeMethod(
            ws, [ws, closeReason] { ws->close(QWebSocketProtocol::CloseCodeNormal, closeReason); },
            Qt::QueuedConnection);
    } else {
        ws->close(QWebSocketProtocol::CloseCodeNormal, closeReason);
    }
}

// ---- receive -------------------------------------------------------------------------------

namespace {

/// Marks the socket as inside a web socket's signal for the life of the scope.
class DeliveryScope {
public:
    DeliveryScope(QObject* owner, int& depth) : m_owner(owner), m_depth(depth) { ++m_depth; }
    ~DeliveryScope()
    {
        if (m_owner)
            --m_depth;
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    QPointer<QObject> m_owner;
    int& m_depth;
};

} // namespace

void FastWebCoreSocket::onText(QWebSocket* ws, const QString& text)
{
    if (!m_connection || m_connection->ws != ws)
        return;
    if (!m_connection->established) {
        m_connection->early.push_back(text.toUtf8());
        return;
    }
    // Qt hands text over decoded; the hooks read UTF-8, so it is encoded back into the one
    // buffer this socket reuses for every message.
    const qsizetype room = text.size() * 3;
    if (m_receiveBuffer.size() < room)
        m_receiveBuffer.resize(std::max(room, m_receiveBuffer.size() * 2));
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char* const begin = m_receiveBuffer.data();
    char* const end = encoder.appendToBuffer(begin, text);
    DeliveryScope scope(this, m_inDelivery);
    deliver(QByteArrayView(begin, end - begin));
}

void FastWebCoreSocket::onBinary(QWebSocket* ws, const QByteArray& bytes)
{
    if (!m_connection || m_connection->ws != ws)
        return;
    if (!m_connection->established) {
        m_connection->early.push_back(bytes);
        return;
    }
    DeliveryScope scope(this, m_inDelivery);
    deliver(bytes);
}

void FastWebCoreSocket::deliver(QByteArrayView message)
{
    m_lastMessageAtMs = m_clock->monotonicMs();
    m_stats.addMessage(message.size(), m_clock->utcNow());
    if (m_options.verbose && m_options.logger)
        logInfo(u"[RX] "_s + trunc(message));
    const QPointer<FastWebCoreSocket> self(this);
    QString error;
    try {
        processRawBuffer(message);
        return;
    } catch (const std::exception& e) {
        error = errorText(e);
    } catch (...) {
        error = u"Exception: unknown error"_s;
    }
    if (self)
        connectionLost(error);
}

void FastWebCoreSocket::onDisconnected(QWebSocket* ws)
{
    // Before the connect finished, the connect itself reports the failure.
    if (!m_connection || m_connection->ws != ws || !m_connection->established)
        return;
    // A close by the server is an ordinary end; a dropped connection or a protocol error
    // (a message over the size limit) is logged as an error.
    QString error;
    const auto code = ws->closeCode();
    if (code != QWebSocketProtocol::CloseCodeNormal &&
        code != QWebSocketProtocol::CloseCodeGoingAway)
        error = ws->closeReason().isEmpty() ? m_connection->error : ws->closeReason();
    else
        error = m_connection->error;
    if (!error.isEmpty())
        error = u"WebSocketException: "_s + error;
    connectionLost(error);
}

void FastWebCoreSocket::connectionLost(const QString& error)
{
    const QPointer<FastWebCoreSocket> self(this);
    if (!error.isEmpty())
        logError(u"[CORE][ReceiveLoop] Error: "_s + error);
    retireConnection();
    setStatus(FastWebStatus::Disconnected);
    if (!self)
        return;
    triggerReconnect();
}

// ---- loops ---------------------------------------------------------------------------------

QCoro::Task<void> FastWebCoreSocket::sendLoop()
{
    const QPointer<FastWebCoreSocket> self(this);
    const std::shared_ptr<AsyncChannel<QByteArray>> queue = m_sendQueue;
    const CancellationToken life = m_life.token();
    while (true) {
        std::optional<QByteArray> frame;
        try {
            frame = co_await queue->read(life);
            if (!self || m_disposed || !frame)
                co_return;
            // A frame waits for an open connection rather than being lost.
            while (!isOpen()) {
                if (!m_opened)
                    m_opened = std::make_shared<OneShot<void>>();
                const std::shared_ptr<OneShot<void>> opened = m_opened;
                co_await opened->wait(life);
                if (!self || m_disposed)
                    co_return;
            }
        } catch (const std::exception&) {
            co_return; // disposed or destroyed
        }
        sendNow(*frame);
    }
}

void FastWebCoreSocket::sendNow(const QByteArray& frame)
{
    QWebSocket* ws = m_connection->ws;
    if (m_options.verbose && m_options.logger)
        logInfo(u"[TX] "_s + redact(frame));
    const qint64 sent = ws->sendTextMessage(QString::fromUtf8(frame));
    if (sent < frame.size())
        logError(u"[CORE][Send] "_s + ws->errorString());
}

void FastWebCoreSocket::triggerReconnect()
{
    if (m_reconnecting || !m_running || m_disposed)
        return;
    m_reconnecting = true;
    detach(reconnectLoop(), u"FastWebCoreSocket reconnect"_s, coreLog());
}

QCoro::Task<void> FastWebCoreSocket::reconnectLoop()
{
    const QPointer<FastWebCoreSocket> self(this);
    const CancellationToken life = m_life.token();
    logInfo(u"[CORE][Reconnect] Starting backOff reconnect..."_s);
    int attempt = 0;
    while (m_running && !m_disposed) {
        retireConnection();
        setStatus(FastWebStatus::Disconnected);
        if (!self)
            co_return;
        if (!m_running || m_disposed)
            break;
        const int wait = kBackOffSeconds[std::min<size_t>(attempt, kBackOffSeconds.size() - 1)];
        try {
            co_await delay(qint64(wait) * 1000, life, *m_clock);
        } catch (const std::exception&) {
            // disposed: the loop condition ends it
        }
        if (!self)
            co_return;
        if (!m_running || m_disposed)
            break;
        logInfo(u"[CORE][Reconnect] attempt #"_s + QString::number(attempt + 1));
        bool connected = false;
        try {
            connected = co_await connectAsync();
        } catch (const std::exception&) {
            connected = false; // counts as a failed attempt like any other
        }
        if (!self)
            co_return;
        if (connected) {
            setStatus(FastWebStatus::Connected);
            if (!self)
                co_return;
            break;
        }
        ++attempt;
    }
    m_reconnecting = false;
}

QCoro::Task<void> FastWebCoreSocket::heartbeatLoop(CancellationToken connection)
{
    const QPointer<FastWebCoreSocket> self(this);
    const qint64 interval = m_options.heartbeatOptions.interval.count();
    const qint64 limit = m_options.heartbeatOptions.silenceTimeout.count();
    Clock& clock = *m_clock;
    while (true) {
        try {
            co_await delay(interval, connection, clock);
        } catch (const std::exception&) {
            co_return; // the connection ended
        }
        if (!self || !m_running || m_disposed || connection.isCancellationRequested())
            co_return;
        if (clock.monotonicMs() - m_lastMessageAtMs > limit && isOpen()) {
            m_stats.addHeartbeatTimeout();
            logInfo(u"[CORE][Heartbeat] Silence timeout → forcing reconnect"_s);
            connectionLost({});
            co_return;
        }
    }
}

QCoro::Task<void> FastWebCoreSocket::keepAliveLoop(CancellationToken connection)
{
    const qint64 interval = m_options.keepAliveInterval.count();
    if (interval <= 0)
        co_return;
    const qint64 timeout = m_options.keepAliveTimeout.count();
    const QPointer<FastWebCoreSocket> self(this);
    Clock& clock = *m_clock;
    while (true) {
        try {
            co_await delay(interval, connection, clock);
        } catch (const std::exception&) {
            co_return;
        }
        if (!self || connection.isCancellationRequested())
            co_return;
        if (!isOpen())
            continue; // the connect is still finishing
        m_connection->ws->ping();
        if (timeout >= 0 && !m_connection->pongTimer->isActive()) {
            m_connection->pongTimer->start(timeout, [this] {
                connectionLost(
                    u"WebSocketException: The server did not answer a keep-alive ping in time."_s);
            });
        }
    }
}

// ---- dispose -------------------------------------------------------------------------------

void FastWebCoreSocket::dispose()
{
    if (m_disposed)
        return;
    m_running = false;
    m_disposed = true;
    const QPointer<FastWebCoreSocket> self(this);
    setStatus(FastWebStatus::Disconnected);
    if (!self)
        return;
    m_life.cancel();
    retireConnection(u"Disposing"_s);
}

} // namespace vexlane
