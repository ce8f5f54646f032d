#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include "TestTls.h"

class QTcpSocket;

namespace vexlane::fakes {

class LoopbackListener;

/// How lines end on the wire.
enum class LineFraming { CrLf, Lf };

/// Line-framed stream server over TLS on 127.0.0.1 with a test certificate. A connection
/// counts once its handshake completed; a client that refuses the certificate never shows.
/// Records received lines per connection; a test scripts replies by connecting to
/// `lineReceived`. Connections are numbered from 0 in the order they were accepted.
class FakeTlsLineServer : public QObject {
    Q_OBJECT
public:
    explicit FakeTlsLineServer(LineFraming framing = LineFraming::CrLf,
                               TestCertificate certificate = TestCertificate::Localhost,
                               QObject* parent = nullptr);
    ~FakeTlsLineServer() override;

    quint16 port() const;

    /// Connections accepted so far, open or not.
    int connectionCount() const { return int(m_connections.size()); }
    /// Connections still open.
    int openConnectionCount() const;
    /// Lines received on `connection`, without their terminator.
    QList<QByteArray> lines(int connection) const;
    /// Lines received on all connections, in order of arrival.
    const QList<QByteArray>& allLines() const { return m_allLines; }
    /// Drops the lines recorded so far on every connection (a long run keeps only what came
    /// after).
    void forgetLines();

    /// Spins the event loop until `count` connections were accepted or `timeoutMs` pass.
    bool waitForConnections(int count, int timeoutMs = 5000) const;
    /// Spins the event loop until `count` lines arrived (all connections) or `timeoutMs` pass.
    bool waitForLines(qsizetype count, int timeoutMs = 5000) const;

    /// Sends `line` plus the terminator on `connection`; false when it is not open.
    bool sendLine(int connection, const QByteArray& line);
    /// Sends `line` plus the terminator on the newest connection; false when it is not open.
    bool sendLine(const QByteArray& line);
    /// Sends bytes as they are (partial lines, several lines in one write).
    bool sendRaw(int connection, const QByteArray& bytes);

    /// Ends `connection` with a TLS close; false when it is not open.
    bool close(int connection);
    /// Aborts `connection` at once, as a server that died would; false when it is not open.
    bool drop(int connection);
    /// Aborts every open connection.
    void dropAll();

Q_SIGNALS:
    void clientConnected(int connection);
    void lineReceived(int connection, const QByteArray& line);

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        QList<QByteArray> lines;
    };

    void accept(QTcpSocket* socket);
    void readLines(int connection);
    QTcpSocket* openSocket(int connection) const;

    LoopbackListener* m_listener = nullptr;
    LineFraming m_framing;
    QList<Connection> m_connections;
    QList<QByteArray> m_allLines;
};

} // namespace vexlane::fakes
