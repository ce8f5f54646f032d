/*
 * Accepts TLS clients on the loopback listener and cuts what each one sends into lines. accept()
 * gives a socket the next index and hooks its incoming data to readLines(), which buffers per
 * connection, records every complete line and signals it. Sending and closing go through
 * openSocket(), which turns a bad index or a connection no longer open into a null pointer, so
 * those calls return false.
 */
#include "FakeTlsLineServer.h"

#include <QTcpSocket>

#include "LoopbackListener_p.h"
#include "common/TestSupport.h"

namespace vexlane::fakes {

FakeTlsLineServer::FakeTlsLineServer(LineFraming framing, TestCertificate certificate,
                                     QObject* parent)
    : QObject(parent),
      m_listener(new LoopbackListener(FakeTransport::Tls, certificate, this)),
      m_framing(framing)
{
    connect(m_listener, &LoopbackListener::accepted, this, &FakeTlsLineServer::accept);
}

FakeTlsLineServer::~FakeTlsLineServer()
{
    dropAll();
}

quint16 FakeTlsLineServer::port() const
{
    return m_listener->port();
}

int FakeTlsLineServer::openConnectionCount() const
{
    int open = 0;
    for (int i = 0; i < connectionCount(); ++i)
        open += openSocket(i) ? 1 : 0;
    return open;
}

QList<QByteArray> FakeTlsLineServer::lines(int connection) const
{
    return connection >= 0 && connection < connectionCount() ? m_connections[connection].lines
                                                             : QList<QByteArray>();
}

bool FakeTlsLineServer::waitForConnections(int count, int timeoutMs) const
{
    return test::spinUntil([&] { return connectionCount() >= count; }, timeoutMs);
}

bool FakeTlsLineServer::waitForLines(qsizetype count, int timeoutMs) const
{
    return test::spinUntil([&] { return m_allLines.size() >= count; }, timeoutMs);
}

bool FakeTlsLineServer::sendLine(int connection, const QByteArray& line)
{
    return sendRaw(connection, line + (m_framing == LineFraming::CrLf ? "\r\n" : "\n"));
}

bool FakeTlsLineServer::sendLine(const QByteArray& line)
{
    // Goes to the newest connection. Before any client came the index is -1, which openSocket()
    // refuses, so the result is false.
    return sendLine(connectionCount() - 1, line);
}

bool FakeTlsLineServer::sendRaw(int connection, const QByteArray& bytes)
{
    QTcpSocket* socket = openSocket(connection);
    // True means the socket took all the bytes for sending, not that the client has read them.
    return socket && socket->write(bytes) == bytes.size();
}

bool FakeTlsLineServer::close(int connection)
{
    QTcpSocket* socket = openSocket(connection);
    if (socket)
        socket->disconnectFromHost();
    return socket;
}

bool FakeTlsLineServer::drop(int connection)
{
    QTcpSocket* socket = openSocket(connection);
    if (socket)
        socket->abort();
    return socket;
}

void FakeTlsLineServer::dropAll()
{
    for (int i = 0; i < connectionCount(); ++i)
        drop(i);
}

void FakeTlsLineServer::accept(QTcpSocket* socket)
{
    // The position in the list is the connection's index. Entries stay after a disconnect, so an
    // index keeps its meaning and the handler below can capture it by value.
    const int index = connectionCount();
    m_connections.append({socket, {}, {}});
    connect(socket, &QTcpSocket::readyRead, this, [this, index] { readLines(index); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    Q_EMIT clientConnected(index);
    // Lines may have come together with the end of the handshake.
    readLines(index);
}

void FakeTlsLineServer::readLines(int connection)
{
    if (QTcpSocket* socket = m_connections[connection].socket)
        m_connections[connection].buffer += socket->readAll();
    const QByteArray terminator = m_framing == LineFraming::CrLf ? "\r\n" : "\n";
    // A handler may send, drop or let more clients in (the list may grow): no references
    // into it are kept across the signal.
    for (;;) {
        Connection& c = m_connections[connection];
        // An unfinished line waits in the buffer for more data: with LF framing, "ab\ncd" yields
        // "ab" and keeps "cd".
        const qsizetype end = c.buffer.indexOf(terminator);
        if (end < 0 || !c.socket)
            return;
        const QByteArray line = c.buffer.left(end);
        // Buffer and records are brought up to date before the signal, so a handler that causes
        // another read does not get the same line again.
        c.buffer.remove(0, end + terminator.size());
        c.lines.append(line);
        m_allLines.append(line);
        Q_EMIT lineReceived(connection, line);
    }
}

void FakeTlsLineServer::forgetLines()
{
    // The buffers are kept, so a line that has only partly arrived is still completed and
    // recorded.
    for (Connection& c : m_connections)
        c.lines.clear();
    m_allLines.clear();
}

QTcpSocket* FakeTlsLineServer::openSocket(int connection) const
{
    if (connection < 0 || connection >= connectionCount())
        return nullptr;
    QTcpSocket* socket = m_connections[connection].socket;
    // A socket that is still closing counts as not open.
    return socket && socket->state() == QAbstractSocket::ConnectedState ? socket : nullptr;
}

} // namespace vexlane::fakes
