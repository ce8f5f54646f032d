#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "TestTls.h"

class QWebSocket;
class QWebSocketServer;

namespace vexlane::fakes {

/// WebSocket server on 127.0.0.1 (ws, or wss with a test certificate). Records the text
/// frames of each connection; a test scripts replies by connecting to `textReceived`.
/// Connections are numbered from 0 in the order they were accepted.
class FakeWebSocketServer : public QObject {
    Q_OBJECT
public:
    explicit FakeWebSocketServer(FakeTransport transport = FakeTransport::Plain,
                                 TestCertificate certificate = TestCertificate::Localhost,
                                 QObject* parent = nullptr);
    ~FakeWebSocketServer() override;

    quint16 port() const;
    /// "ws://127.0.0.1:PORT/" (wss for TLS).
    QUrl url() const;

    /// Connections accepted so far, open or not.
    int connectionCount() const { return int(m_connections.size()); }
    /// Connections still open.
    int openConnectionCount() const;
    /// Whether `connection` is still open.
    bool isOpen(int connection) const { return openSocket(connection) != nullptr; }
    /// Address the client asked for in its opening handshake (path and query).
    QUrl requestUrl(int connection) const;
    /// Text frames received on `connection`, in order.
    QStringList frames(int connection) const;
    /// Text frames received on all connections, in order of arrival.
    const QStringList& allFrames() const { return m_allFrames; }

    /// Spins the event loop until `count` connections were accepted or `timeoutMs` pass.
    bool waitForConnections(int count, int timeoutMs = 5000) const;
    /// Spins the event loop until a connection asked for `path` (the address's path) or
    /// `timeoutMs` pass; the latest such connection, -1 when none came.
    int latestConnection(const QString& path, int timeoutMs = 5000) const;
    /// Spins the event loop until `count` frames arrived (all connections) or `timeoutMs` pass.
    bool waitForFrames(qsizetype count, int timeoutMs = 5000) const;

    /// Sends a text frame on `connection`; false when it is not open.
    bool sendText(int connection, const QString& frame);
    /// Sends a text frame on the newest connection; false when it is not open.
    bool sendText(const QString& frame);
    /// Sends a text frame on every open connection.
    void sendTextToAll(const QString& frame);

    /// Closes every open connection with a normal close frame.
    void closeAll();
    /// Aborts every open connection without a close frame, as a server that died would.
    void dropAll();

Q_SIGNALS:
    void clientConnected(int connection);
    void textReceived(int connection, const QString& frame);

private:
    struct Connection {
        QPointer<QWebSocket> socket;
        QUrl requestUrl;
        QStringList frames;
    };

    void accept();
    QWebSocket* openSocket(int connection) const;

    QWebSocketServer* m_server = nullptr;
    QList<Connection> m_connections;
    QStringList m_allFrames;
};

} // namespace vexlane::fakes
