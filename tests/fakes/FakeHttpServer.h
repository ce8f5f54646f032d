#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "TestTls.h"

class QTcpSocket;

namespace vexlane::fakes {

class LoopbackListener;

/// One HTTP request as the fake received it.
struct FakeHttpRequest {
    QString method;
    QByteArray target;   ///< request target exactly as sent ("/a%2Fb?x=1")
    QString path;        ///< percent-decoded path ("/a/b")
    QByteArray rawQuery; ///< query as sent, without '?'
    QUrlQuery query;     ///< read values with QUrl::FullyDecoded
    QList<std::pair<QByteArray, QByteArray>> headers; ///< in arrival order, names as sent
    QByteArray body;     ///< de-chunked when sent chunked
    int connection = 0;  ///< index of the TCP connection it came on (0 = first)

    /// Value of the first header named `name` (ASCII case ignored); empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

/// What the fake answers. `Content-Length` is added unless given.
struct FakeHttpResponse {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;             ///< answer (or drop) only after this many milliseconds
    bool dropConnection = false; ///< abort the connection instead of answering
    /// Send no Content-Length: the body ends when the connection closes.
    bool untilClose = false;

    /// `body` with `Content-Type: application/json`.
    static FakeHttpResponse json(QByteArray body, int status = 200);
    static FakeHttpResponse text(QByteArray body, int status = 200);
    /// Aborts the connection without a byte of answer (after `delayMs`).
    static FakeHttpResponse drop(int delayMs = 0);
};

/// HTTP/1.1 server on 127.0.0.1 with scripted routes; records every request it parses.
/// Keep-alive, Content-Length and chunked request bodies; one request at a time per
/// connection, answered in order. Plain or TLS with a test certificate.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest&)>;

    explicit FakeHttpServer(FakeTransport transport = FakeTransport::Plain,
                            TestCertificate certificate = TestCertificate::Localhost,
                            QObject* parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const;
    /// "http://127.0.0.1:PORT/" (https for TLS; the localhost certificate names 127.0.0.1).
    QUrl baseUrl() const;

    /// Answers every `method path` request (path compared decoded, without the query).
    void on(const QString& method, const QString& path, Handler handler);
    /// Answers the next `method path` request with `response`; queued answers are used in
    /// order before any `on` handler of the same route. Unmatched requests get a 404.
    void enqueue(const QString& method, const QString& path, FakeHttpResponse response);

    const QList<FakeHttpRequest>& requests() const { return m_requests; }
    /// Drops the requests recorded so far (a long run keeps only what came after).
    void forgetRequests() { m_requests.clear(); }
    /// Spins the event loop until `count` requests were recorded or `timeoutMs` pass.
    bool waitForRequests(qsizetype count, int timeoutMs = 5000) const;
    /// TCP connections accepted so far.
    int connectionCount() const { return m_connectionCount; }
    /// Whether a request has arrived (in whole or in part) on a connection still open and
    /// not been answered yet: a held answer counts until it goes.
    bool isAnswering() const;

Q_SIGNALS:
    /// A request was read whole and recorded; it is answered once the handlers return.
    void requestReceived(const vexlane::fakes::FakeHttpRequest& request);

private:
    struct Connection;
    using Route = std::pair<QString, QString>;

    void accept(QTcpSocket* socket);
    void process(const std::shared_ptr<Connection>& connection);
    FakeHttpResponse answerFor(const FakeHttpRequest& request);
    void reply(QTcpSocket* socket, const FakeHttpResponse& response, bool close);

    LoopbackListener* m_listener = nullptr;
    FakeTransport m_transport;
    std::map<Route, Handler> m_handlers;
    std::map<Route, std::deque<FakeHttpResponse>> m_queued;
    QList<FakeHttpRequest> m_requests;
    int m_connectionCount = 0;
    std::vector<std::weak_ptr<Connection>> m_connections;
};

} // namespace vexlane::fakes
