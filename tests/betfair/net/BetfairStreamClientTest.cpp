/*
 * Tests BetfairStreamClient over real TLS connections to a scripted server in the same process,
 * while heartbeats, timeouts and reconnect waits run on a FakeClock. StreamFixture answers
 * requests according to flags that a test may change between requests, and collects the client's
 * signals in lists. A test subscribes, advances time or breaks the connection, then compares
 * signals, log messages and the exact lines the server read. Request ids come from one counter
 * that also serves heartbeats and goes on across reconnects, so an unexpected request shifts the
 * ids that follow. Network effects must be awaited with spinUntil before the clock moves on.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "fakes/FakeTlsLineServer.h"
#include "fakes/TestTls.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Async.h"
#include "betfair/net/BetfairStreamClient.h"
#include "BetfairStreamTestSupport.h"
#include "common/TestSupport.h"

using namespace vexlane;

namespace {

// Compared byte for byte, so key order and spacing count. The id is 1 because authentication is
// the first request a client sends.
constexpr auto kAuthLine =
    R"({"op":"authentication","id":1,"appKey":"APP-KEY","session":"SESSION-TOKEN"})";

// The ids go in as ready JSON text, quoted and separated by commas, such as "1.1","1.2". The
// comparison is on bytes, so they must stand in the order the client sends them.
QByteArray marketSubscription(int id, const QByteArray& ids)
{
    return R"({"op":"marketSubscription","id":)" + QByteArray::number(id)
        + R"(,"marketFilter":{"marketIds":[)" + ids
        + R"(]},"marketDataFilter":{"fields":["EX_ALL_OFFERS","EX_TRADED","EX_MARKET_DEF","EX_LTP"]},)"
          R"("segmentationEnabled":true})";
}

QByteArray orderSubscription(int id)
{
    return R"({"op":"orderSubscription","id":)" + QByteArray::number(id)
        + R"(,"orderFilter":{"includeOverallPosition":false},"segmentationEnabled":true})";
}

// For reconnects, where the id is no longer 1: after five requests on the first connection, the
// second one authenticates with id 6.
QByteArray authentication(int id)
{
    return R"({"op":"authentication","id":)" + QByteArray::number(id)
        + R"(,"appKey":"APP-KEY","session":"SESSION-TOKEN"})";
}

// A stream server that answers like the exchange: a connection message on connect, a
// status for every request (SUCCESS unless told otherwise), images after subscriptions.
struct StreamFixture {
    StreamFixture()
    {
        // The flag is read when a client connects, so a test can clear sendHello after building
        // the fixture. Connections are numbered from 0, which makes the first one conn-0.
        QObject::connect(&server, &fakes::FakeTlsLineServer::clientConnected, [this](int c) {
            if (sendHello)
                server.sendLine(c, R"({"op":"connection","connectionId":"conn-)"
                                       + QByteArray::number(c) + "\"}");
        });
        QObject::connect(&server, &fakes::FakeTlsLineServer::lineReceived,
                         [this](int c, const QByteArray& line) { respond(c, line); });
        options.host = u"localhost"_qs;
        options.port = server.port();
        options.socket.clock = &clock;
        options.socket.tls = fakes::clientConfigTrustingTestCa();
        // Each connect attempt begins with a lookup, so the recorded times show when attempts
        // started, including those made to fail here. A failed lookup never reaches the server and
        // does not raise its connection count.
        options.socket.resolver = [this](QString, CancellationToken)
            -> QCoro::Task<QList<QHostAddress>> {
            resolvedAt.append(clock.monotonicMs());
            if (failResolves > 0) {
                --failResolves;
                throw IOException(u"No such host is known"_qs);
            }
            co_return QList<QHostAddress>{QHostAddress(u"127.0.0.1"_qs)};
        };
        makeClient();
    }

    // The client reports its end to the lists below: it goes first, and what its end
    // queued runs while the clock still exists.
    ~StreamFixture()
    {
        client.reset();
        clock.settle();
    }

    // Can be called again after options has been changed, because a running client does not pick
    // up such a change. The new client gets the same signal connections, so the lists work as
    // before.
    void makeClient()
    {
        // The session is fetched through a function, so a test may change it after the client
        // exists and before the first connect.
        client = std::make_unique<BetfairStreamClient>(
            u"APP-KEY"_qs, [this] { return session; }, Logger(u"Betfair"_qs), options);
        QObject::connect(client.get(), &BetfairStreamClient::linkChanged,
                         [this](StockLink l) {
                             links.append(l);
                             // The copy is taken inside the signal, because lines that arrive
                             // later would hide a link reported up too early. The count check
                             // keeps the index from becoming -1.
                             if (l == StockLink::Up && server.connectionCount() > 0)
                                 linesAtUp = server.lines(server.connectionCount() - 1);
                         });
        QObject::connect(client.get(), &BetfairStreamClient::marketChanged,
                         [this](const MarketChange& c, const std::optional<QDateTime>& at) {
                             // The suffix marks a full image: a subscription's image is recorded
                             // as "1.1 img", a plain change as "1.1".
                             markets.append(c.id.value_or(u"?"_qs) + (c.img == true ? u" img"_qs : u""_qs));
                             marketTimes.append(at);
                         });
        QObject::connect(client.get(), &BetfairStreamClient::orderChanged,
                         [this](const OrderMarketChange& c, const std::optional<QDateTime>&) {
                             orders.append(c.id.value_or(u"?"_qs));
                         });
        QObject::connect(client.get(), &BetfairStreamClient::faulted,
                         [this](std::exception_ptr) { ++faults; });
    }

    // Plays the exchange for one request line. A muted heartbeat is dropped first, then an entry
    // in refuse for the op decides, and without an entry the request succeeds. The reply repeats
    // the request's id, which is how the client matches it.
    void respond(int c, const QByteArray& line)
    {
        const QJsonObject request = QJsonDocument::fromJson(line).object();
        const QString op = request.value(u"op"_qs).toString();
        const QByteArray id = QByteArray::number(request.value(u"id"_qs).toInt());
        if (op == u"heartbeat"_qs && !answerHeartbeats)
            return;
        // Looked up for each request, so clearing refuse in mid-test changes the answer to the
        // next request on the same connection.
        const QByteArray code = refuse.value(op);
        if (code == "silent")
            return;
        if (code == "drop") {
            server.drop(c);
            return;
        }
        if (code == "answer-and-close") {
            // The status goes out before the close, so the client may find the answer and the end
            // of the connection waiting together.
            server.sendLine(c, R"({"op":"status","id":)" + id + R"(,"statusCode":"SUCCESS"})");
            server.close(c);
            return;
        }
        if (!code.isEmpty()) {
            // Other values are sent as the error code of a FAILURE that leaves the connection
            // open, so a refusal can be told apart from a drop.
            server.sendLine(c, R"({"op":"status","id":)" + id + R"(,"statusCode":"FAILURE",)"
                                   R"("errorCode":")" + code
                                   + R"(","errorMessage":"refused","connectionClosed":false})");
            return;
        }
        const QByteArray extra =
            op == u"authentication"_qs ? R"(,"connectionsAvailable":9)" : "";
        server.sendLine(c, R"({"op":"status","id":)" + id + R"(,"statusCode":"SUCCESS")" + extra
                               + "}");
        // The status is sent first and the image after it. Subscribing can therefore return before
        // the image arrives, and tests wait for the lists separately.
        if (op == u"marketSubscription"_qs) {
            QByteArray mc;
            for (const auto& m : request.value(u"marketFilter"_qs)[u"marketIds"_qs].toArray()) {
                // Makes one image for each requested market, with a comma before every entry but
                // the first. A subscription to 1.1 and 1.2 therefore raises two market changes.
                mc += (mc.isEmpty() ? "" : ",") + (R"({"id":")" + m.toString().toUtf8()
                                                   + R"(","img":true,"rc":[{"id":7,"atb":[[1.5,2]]}]})");
            }
            server.sendLine(c, R"({"op":"mcm","id":)" + id
                                   + R"(,"initialClk":"a","clk":"b","pt":1471370159007,)"
                                     R"("ct":"SUB_IMAGE","mc":[)" + mc + "]}");
        } else if (op == u"orderSubscription"_qs) {
            server.sendLine(c, R"({"op":"ocm","id":)" + id
                                   + R"(,"pt":1566480793554,"oc":[{"id":"1.1","fullImage":true}]})");
        }
    }

    // True means the request was accepted, false that it was refused or could not be made. A
    // connection lost while waiting throws instead, so those tests await the task through errorOf.
    bool subscribe(QStringList ids)
    {
        return test::await(client->subscribeAsync(std::move(ids)));
    }
    bool subscribeOrders() { return test::await(client->subscribeOrdersAsync()); }

    QStringList infos() const { return log->messages(LogLevel::Info); }
    QStringList warnings() const { return log->messages(LogLevel::Warn); }
    QStringList warningsOnly() const
    {
        QStringList out;
        for (const LogRecord& r : log->records()) {
            if (r.level == LogLevel::Warn)
                out.append(r.message);
        }
        return out;
    }

    // Moves fake time forward in steps, letting real I/O run in between.
    void advance(qint64 ms, qint64 step = 1'000)
    {
        // The last step is cut to what is left: 2'500 ms go as 1'000, 1'000 and 500. One big jump
        // could pass several timers before the server's answers to the first were read.
        for (qint64 done = 0; done < ms; done += step) {
            clock.advance(std::min(step, ms - done));
            // Sockets work in real time, so the event loop runs briefly after each step to carry
            // requests and answers across.
            test::spinUntil([] { return false; }, 5);
        }
    }

    ScopedLogCapture log;
    FakeClock clock;
    fakes::FakeTlsLineServer server;
    BetfairStreamClientOptions options;
    // Read by the client through the function given in makeClient().
    std::optional<QString> session = u"SESSION-TOKEN"_qs;
    bool sendHello = true;
    bool answerHeartbeats = true;
    QHash<QString, QByteArray> refuse;    // op -> error code, "silent" or "drop"
    // Lookups still to fail. The resolver counts it down, so connecting recovers by itself after
    // that many attempts.
    int failResolves = 0;
    // Fake time of each lookup, which serves as the record of connect attempts.
    QList<qint64> resolvedAt;
    std::unique_ptr<BetfairStreamClient> client;
    QList<StockLink> links;
    /// What the server had read on the last connection when the link last came up.
    QByteArrayList linesAtUp;
    QStringList markets;
    QList<std::optional<QDateTime>> marketTimes;
    QStringList orders;
    int faults = 0;
};

// Follows the ids through two connections: 1 to 5 on the first, with the heartbeat taking 5, and 6
// to 8 on the second.
TEST(BetfairStreamClient, SubscribesReceivesAndSurvivesADroppedConnection)
{
    StreamFixture f;
    ASSERT_TRUE(f.subscribe({u"1.1"_qs}));
    ASSERT_TRUE(test::spinUntil([&] { return f.markets.size() == 1; }));
    EXPECT_EQ(f.markets, QStringList{u"1.1 img"_qs});
    EXPECT_EQ(f.marketTimes.at(0),
              QDateTime::fromMSecsSinceEpoch(1471370159007LL, QTimeZone::utc()));
    EXPECT_TRUE(f.links.isEmpty()) << "the first connect starts from Up";

    ASSERT_TRUE(f.subscribeOrders());
    ASSERT_TRUE(test::spinUntil([&] { return f.orders.size() == 1; }));
    // Names one new market and one already subscribed. The request must carry the union without a
    // duplicate, and its two images bring the list from one entry to three.
    ASSERT_TRUE(f.subscribe({u"1.2"_qs, u"1.1"_qs}));
    ASSERT_TRUE(test::spinUntil([&] { return f.markets.size() == 3; }));

    // Heartbeats every 10 s take ids from the same counter.
    f.advance(10'000);
    ASSERT_TRUE(f.server.waitForLines(5));
    EXPECT_EQ(f.server.lines(0),
              (QByteArrayList{kAuthLine, marketSubscription(2, R"("1.1")"), orderSubscription(3),
                              marketSubscription(4, R"("1.1","1.2")"),
                              R"({"op":"heartbeat","id":5})"}));
    EXPECT_EQ(f.infos(),
              (QStringList{u"Betfair stream reached 127.0.0.1:"_qs + QString::number(f.server.port()),
                           u"Betfair stream connected conn-0"_qs,
                           u"Betfair stream authenticated, connections available 9"_qs,
                           u"Betfair stream subscribed to 1 markets"_qs,
                           u"Betfair stream subscribed to orders"_qs,
                           u"Betfair stream subscribed to 2 markets"_qs}));

    // The connection drops: Down at once, back after 1 s with everything subscribed again.
    f.log.sink().clear();
    f.server.drop(0);
    ASSERT_TRUE(test::spinUntil([&] { return f.links == QList<StockLink>{StockLink::Down}; }));
    // One millisecond short of the first reconnect wait, to show that the client does not come
    // back early.
    f.advance(999);
    EXPECT_EQ(f.server.connectionCount(), 1);
    f.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return f.links.size() == 3; }));
    EXPECT_EQ(f.links, (QList<StockLink>{StockLink::Down, StockLink::Connecting, StockLink::Up}));
    // Up only once the order subscription stands again: a read of the own orders made on
    // Up misses nothing that the stream then does not tell.
    EXPECT_EQ(f.linesAtUp.size(), 3);
    ASSERT_TRUE(test::spinUntil([&] { return f.server.lines(1).size() == 3; }));
    // Both markets return in a single subscription although they were added by two calls, and the
    // ids go on from 6 instead of starting again at 1.
    EXPECT_EQ(f.server.lines(1),
              (QByteArrayList{authentication(6), marketSubscription(7, R"("1.1","1.2")"),
                              orderSubscription(8)}));
    // Three market changes from before plus two new images make five; the second order image makes
    // two.
    ASSERT_TRUE(test::spinUntil([&] { return f.markets.size() == 5 && f.orders.size() == 2; }));
    EXPECT_EQ(f.markets.mid(3), (QStringList{u"1.1 img"_qs, u"1.2 img"_qs}));
    // The log was cleared before the drop, so these are reached, connected, authenticated,
    // markets, orders and back.
    ASSERT_TRUE(test::spinUntil([&] { return f.infos().size() == 6; }));
    EXPECT_EQ(f.infos().last(), u"Betfair stream back after 1 attempts"_qs);
    EXPECT_TRUE(f.warnings().isEmpty()) << f.warnings().join(u'\n').toStdString();
}

TEST(BetfairStreamClient, BacksOffBetweenFailedAttempts)
{
    StreamFixture f;
    ASSERT_TRUE(f.subscribe({u"1.1"_qs}));
    // The first connect was recorded too and would shift the expected times.
    f.resolvedAt.clear();
    f.links.clear();
    // Seven lookups fail, so the eighth attempt is the one that succeeds.
    f.failResolves = 7;
    const qint64 droppedAt = f.clock.monotonicMs();
    f.server.drop(0);
    ASSERT_TRUE(test::spinUntil([&] { return !f.links.isEmpty(); }));
    f.advance(130'000);
    // Seventeen is one Down for the drop, seven pairs of Connecting and Down for the failures, and
    // a final Connecting and Up.
    ASSERT_TRUE(test::spinUntil([&] { return f.links.size() == 17; }))
        << f.links.size() << " links; " << f.log->messages().join(u'\n').toStdString();

    QList<qint64> after;
    for (qint64 at : std::as_const(f.resolvedAt))
        after.append(at - droppedAt);
    // The waits between attempts are 1, 2, 4, 8, 15, 30, 30 and 30 s: doubling at first, then held
    // at 30 s. The times here are their running sums since the drop.
    EXPECT_EQ(after, (QList<qint64>{1'000, 3'000, 7'000, 15'000, 30'000, 60'000, 90'000, 120'000}));
    QList<StockLink> expected{StockLink::Down};
    for (int i = 0; i < 7; ++i)
        expected << StockLink::Connecting << StockLink::Down;
    expected << StockLink::Connecting << StockLink::Up;
    EXPECT_EQ(f.links, expected);
    EXPECT_EQ(f.faults, 7);
    EXPECT_EQ(f.warnings(),
              QStringList(7, u"Betfair stream connect failed: No such host is known"_qs));
    ASSERT_TRUE(test::spinUntil([&] { return f.infos().last().startsWith(u"Betfair stream back"_qs); }));
    EXPECT_EQ(f.infos().last(), u"Betfair stream back after 8 attempts"_qs);
    // The first connection and the successful eighth attempt; the failed lookups opened none.
    EXPECT_EQ(f.server.connectionCount(), 2);
}

// Silence is measured from the last line received, whatever it says, and is checked at the 10 s
// heartbeat. The line sent at 25 s moves the limit to 55 s, so the drop comes at the 60 s check.
TEST(BetfairStreamClient, DropsASilentConnection)
{
    StreamFixture f;
    f.answerHeartbeats = false;
    ASSERT_TRUE(f.subscribe({u"1.1"_qs}));
    f.advance(25'000);
    f.server.sendLine(0, R"({"op":"mcm","id":2,"clk":"c","pt":1471370165625,"ct":"HEARTBEAT"})");
    // Authentication, subscription and the heartbeats of 10 s and 20 s make four lines.
    ASSERT_TRUE(test::spinUntil([&] { return f.client && f.server.lines(0).size() == 4; }));
    // The client has to read the line while the fake clock still shows 25 s; read later, it would
    // count as newer and delay the drop.
    test::spinUntil([] { return false; }, 50);
    f.advance(25'000);    // 50 s: last line 25 s ago, still there
    EXPECT_EQ(f.server.openConnectionCount(), 1);
    EXPECT_TRUE(f.links.isEmpty());
    f.advance(10'000);    // 60 s: 35 s of silence at this check
    ASSERT_TRUE(test::spinUntil([&] { return !f.links.isEmpty(); }));
    EXPECT_EQ(f.links.first(), StockLink::Down);
    EXPECT_EQ(f.warnings(), QStringList{u"Betfair stream silent for 30s, dropping it"_qs});
    // Heartbeats at 10, 20, ..., 50 s, none answered.
    EXPECT_EQ(f.server.lines(0).size(), 2 + 5);
    EXPECT_EQ(f.markets, QStringList{u"1.1 img"_qs}) << "a HEARTBEAT mcm raises nothing";
}

TEST(BetfairStreamClient, RefusalsAndUnansweredRequests)
{
    StreamFixture f;
    // A refused request must cost neither the connection nor the link: both are checked below.
    f.refuse[u"marketSubscription"_qs] = "SUBSCRIPTION_LIMIT_EXCEEDED";
    EXPECT_FALSE(f.subscribe({u"1.1"_qs}));
    EXPECT_EQ(f.warnings(),
              (QStringList{u"Betfair stream status SUBSCRIPTION_LIMIT_EXCEEDED refused closed=False"_qs,
                           u"Betfair stream subscription refused: SUBSCRIPTION_LIMIT_EXCEEDED refused"_qs}));
    EXPECT_TRUE(f.links.isEmpty());
    EXPECT_EQ(f.server.openConnectionCount(), 1);

    // Unanswered: refused after 15 s; the answer that comes later fills nothing.
    f.log.sink().clear();
    f.refuse[u"orderSubscription"_qs] = "silent";
    auto orders = f.client->subscribeOrdersAsync();
    // The third line is the order request. It must have been sent before the clock moves, or its
    // 15 s would start late.
    ASSERT_TRUE(f.server.waitForLines(3));
    f.advance(15'000);
    EXPECT_FALSE(test::await(std::move(orders)));
    // Without an answer there is no error code or message to report, so the warning shows NULL for
    // both.
    EXPECT_EQ(f.warnings(),
              (QStringList{u"Betfair stream did not answer request 3"_qs,
                           u"Betfair order subscription refused: NULL NULL"_qs}));
    f.server.sendLine(0, R"({"op":"status","id":3,"statusCode":"SUCCESS"})");
    f.server.sendLine(0, R"({"op":"status","statusCode":"SUCCESS"})");
    f.server.sendLine(0, R"({"op":"status","id":3,"statusCode":"TIMEOUT","errorCode":"TIMEOUT","errorMessage":"late"})");
    f.server.sendLine(0, "<html>");
    // Lines are handled in order, so this one also serves as a marker: once its market is
    // recorded, the four lines before it have been dealt with. It has no pt, so the change carries
    // no time.
    f.server.sendLine(0, R"({"op":"mcm","mc":[{"id":"1.9"}]})");
    ASSERT_TRUE(test::spinUntil([&] { return f.markets.size() == 1; }));
    EXPECT_EQ(f.markets, QStringList{u"1.9"_qs});
    EXPECT_FALSE(f.marketTimes.last()) << "no pt, no time";
    // The first two warnings are those of the timeout. The late SUCCESS answers log nothing, while
    // the late error and the broken line are reported and the connection stays open.
    EXPECT_EQ(f.warnings().mid(2),
              (QStringList{u"Betfair stream status TIMEOUT late closed=NULL"_qs,
                           u"Betfair stream sent a line that is not JSON: Betfair stream JSON: "
                           "Invalid value (byte 0)"_qs}));
    EXPECT_EQ(f.server.openConnectionCount(), 1);

    // The market stays in the set: the next subscription names it again. The heartbeat at
    // 10 s took id 4.
    f.refuse.clear();
    ASSERT_TRUE(f.subscribe({u"1.2"_qs}));
    // The first three lines are authentication and the two requests that failed.
    EXPECT_EQ(f.server.lines(0).mid(3),
              (QByteArrayList{R"({"op":"heartbeat","id":4})",
                              marketSubscription(5, R"("1.1","1.2")")}));
}

TEST(BetfairStreamClient, ConnectFailures)
{
    {
        SCOPED_TRACE("no session token: nothing happens");
        StreamFixture f;
        f.session = u""_qs;
        EXPECT_FALSE(f.subscribe({u"1.1"_qs}));
        EXPECT_EQ(f.warnings(), QStringList{u"Betfair stream has no session token"_qs});
        EXPECT_TRUE(f.links.isEmpty());
        EXPECT_EQ(f.server.connectionCount(), 0);
        // The token is asked for before the host is looked up, so no attempt is recorded at all.
        EXPECT_TRUE(f.resolvedAt.isEmpty());
    }
    {
        SCOPED_TRACE("authentication refused: closed, link down");
        StreamFixture f;
        f.refuse[u"authentication"_qs] = "INVALID_SESSION_INFORMATION";
        EXPECT_FALSE(f.subscribeOrders());
        // The status itself is logged as a warning first, so the message about authentication is
        // the last one.
        EXPECT_EQ(f.warnings().last(),
                  u"Betfair stream authentication refused: INVALID_SESSION_INFORMATION refused"_qs);
        EXPECT_EQ(f.links, QList<StockLink>{StockLink::Down});
        f.client->dispose();
    }
    {
        SCOPED_TRACE("no connection message within 15 s");
        StreamFixture f;
        f.sendHello = false;
        // An empty list still connects. It leaves nothing to restore, which is why no reconnect
        // follows below.
        auto subscribe = f.client->subscribeAsync({});
        ASSERT_TRUE(f.server.waitForConnections(1));
        // The server accepted the connection but sends no connection message, and the client gives
        // up on its own after this time.
        f.advance(15'000);
        EXPECT_FALSE(test::await(std::move(subscribe)));
        EXPECT_EQ(f.warnings(),
                  QStringList{u"Betfair stream connect failed: The operation has timed out."_qs});
        EXPECT_EQ(f.faults, 1);
        EXPECT_EQ(f.links, QList<StockLink>{StockLink::Down});
        f.advance(60'000);
        EXPECT_EQ(f.server.connectionCount(), 1) << "nothing wanted, no reconnect";
    }
    {
        SCOPED_TRACE("a certificate for another name");
        StreamFixture f;
        fakes::FakeTlsLineServer wrong(fakes::LineFraming::CrLf, fakes::TestCertificate::WrongName);
        f.options.port = wrong.port();
        // The port is taken over when a client is built, so the changed option needs a new client.
        f.makeClient();
        EXPECT_FALSE(f.subscribe({}));
        ASSERT_EQ(f.warnings().size(), 1);
        EXPECT_TRUE(f.warnings().at(0).startsWith(u"Betfair stream connect failed: "_qs));
        EXPECT_TRUE(f.warnings().at(0).contains(u"host name did not match"_qs));
        EXPECT_EQ(wrong.connectionCount(), 0);
    }
}

TEST(BetfairStreamClient, EmptySubscriptionConnectsOnly)
{
    StreamFixture f;
    EXPECT_TRUE(f.subscribe({}));
    // With no markets there is no subscription request, yet the call succeeds because the
    // connection is authenticated.
    EXPECT_EQ(f.server.lines(0), QByteArrayList{kAuthLine});
    f.server.drop(0);
    ASSERT_TRUE(test::spinUntil([&] { return !f.links.isEmpty(); }));
    // Far beyond the first reconnect wait of 1 s, so a reconnect would have shown by now.
    f.advance(60'000);
    EXPECT_EQ(f.server.connectionCount(), 1) << "nothing subscribed, no reconnect";
}

TEST(BetfairStreamClient, ClosingWhileAnAnswerIsAwaited)
{
    StreamFixture f;
    // The server cuts the connection when the subscription arrives, so the client is waiting for
    // an answer that cannot come. The call throws instead of returning false as it does for a
    // refusal.
    f.refuse[u"marketSubscription"_qs] = "drop";
    EXPECT_EQ(test::errorOf(f.client->subscribeAsync({u"1.1"_qs})),
              u"IOException: Betfair stream closed"_qs);
    // The reconnect loop counts a drop during re-subscription as one more failed attempt.
    f.advance(1'000);
    // The market is kept although its first subscription failed, so the client reconnects after 1
    // s and runs into the same drop again.
    ASSERT_TRUE(f.server.waitForConnections(2));
    // Both connections' authentication and subscription lines must have arrived (and the
    // second subscription been dropped) before the refusal is lifted, however slow the
    // machine is.
    ASSERT_TRUE(f.server.waitForLines(4));
    f.refuse.clear();
    // The client must have seen the second drop and armed its next wait before the clock
    // moves on; on a slow machine that can take longer than one step of the clock, so the
    // clock goes on in steps until the third attempt starts.
    ASSERT_TRUE(test::spinUntil([&] { return f.links.size() >= 3; }, 20'000));
    // Four links means that the third attempt has started. The wait before it is 2 s, so one step
    // is enough once that wait is armed; further rounds cover a client that armed it late.
    for (int i = 0; i < 10 && f.links.size() < 4; ++i) {
        f.advance(2'000);
        test::spinUntil([&] { return f.links.size() >= 4; }, 1'000);
    }
    ASSERT_TRUE(test::spinUntil([&] { return f.links.size() == 5; }, 20'000));
    // The connection that dropped while it subscribed again never was up.
    EXPECT_EQ(f.links, (QList<StockLink>{StockLink::Down, StockLink::Connecting, StockLink::Down,
                                         StockLink::Connecting, StockLink::Up}));
    ASSERT_TRUE(test::spinUntil([&] { return f.infos().last().startsWith(u"Betfair stream back"_qs); }));
    // Counts the attempts since the first drop: one failed during its subscription, one succeeded.
    // The connection made by the original call is not included.
    EXPECT_EQ(f.infos().last(), u"Betfair stream back after 2 attempts"_qs);
}

TEST(BetfairStreamClient, AnAnswerJustBeforeTheDropIsNoConnection)
{
    // Whether the close is seen before or after the answer is read, the client must come
    // back: an answer on a connection already closed is no authentication.
    StreamFixture f;
    f.refuse[u"authentication"_qs] = "answer-and-close";
    const QString outcome = test::errorOf(f.client->subscribeAsync({u"1.1"_qs}));
    // Both outcomes are accepted because the order in which answer and close are seen depends on
    // timing. What follows must hold for either.
    EXPECT_TRUE(outcome == u"no error"_qs || outcome == u"IOException: Betfair stream closed"_qs)
        << outcome.toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return f.links.contains(StockLink::Down); }));
    f.refuse.clear();
    f.advance(1'000);
    ASSERT_TRUE(test::spinUntil([&] { return f.links.size() >= 3; }));
    // Only the end of the list is compared, since what comes before it may differ with the timing.
    EXPECT_EQ(f.links.mid(f.links.size() - 2),
              (QList<StockLink>{StockLink::Connecting, StockLink::Up}));
    EXPECT_EQ(f.server.connectionCount(), 2);
    // The market reaches the second connection although the first never got as far as subscribing,
    // so a wanted market outlives a failed call.
    ASSERT_TRUE(test::spinUntil([&] { return f.markets.size() == 1; }));
}

TEST(BetfairStreamClient, DisposeEndsEverything)
{
    StreamFixture f;
    ASSERT_TRUE(f.subscribe({u"1.1"_qs}));
    f.refuse[u"orderSubscription"_qs] = "silent";
    auto orders = f.client->subscribeOrdersAsync();
    // The order request must be waiting at the server, so that dispose() meets a pending answer.
    ASSERT_TRUE(f.server.waitForLines(3));
    f.client->dispose();
    EXPECT_EQ(test::errorOf(std::move(orders)), u"IOException: Betfair stream closed"_qs);
    EXPECT_EQ(f.links, QList<StockLink>{StockLink::Down});
    // A second dispose() must change nothing; the link count below would show another Down.
    f.client->dispose();
    f.advance(60'000);
    // Market 1.1 was still wanted, so this shows that dispose() also ends reconnecting.
    EXPECT_EQ(f.server.connectionCount(), 1);
    EXPECT_EQ(f.links.size(), 1);
    // After dispose() a subscription returns false instead of connecting again.
    EXPECT_FALSE(f.subscribe({u"1.2"_qs}));
}

TEST(BetfairStreamClient, AHandlerMayEndTheClient)
{
    StreamFixture f;
    ASSERT_TRUE(f.subscribe({u"1.1"_qs}));
    ASSERT_TRUE(test::spinUntil([&] { return f.markets.size() == 1; }));
    // Qt runs slots in the order they were connected, so the fixture records the change first and
    // then this handler destroys the client while it is still emitting.
    QObject::connect(f.client.get(), &BetfairStreamClient::marketChanged, [&] {
        f.client.reset();
    });
    // Two changes in one message: after the handler of the first has ended the client, the second
    // must not be raised.
    f.server.sendLine(0, R"({"op":"mcm","pt":1,"mc":[{"id":"1.1"},{"id":"1.2"}]})");
    ASSERT_TRUE(test::spinUntil([&] { return !f.client; }));
    test::spinUntil([] { return false; }, 50);
    // The image of the subscription and the change to 1.1 are there; 1.2 is not.
    EXPECT_EQ(f.markets, (QStringList{u"1.1 img"_qs, u"1.1"_qs}));
    EXPECT_TRUE(f.links.isEmpty()) << "destruction is quiet";
    // Destroying the client closes its connection, without the Down that dispose() reports.
    EXPECT_EQ(f.server.openConnectionCount(), 0);
}

TEST(BetfairStreamClient, CallerCancellingAConnectClosesIt)
{
    StreamFixture f;
    f.sendHello = false;
    CancellationSource cancel;
    auto subscribe = f.client->subscribeAsync({u"1.1"_qs}, cancel.token());
    ASSERT_TRUE(f.server.waitForConnections(1));
    // Gives the client time to get past the handshake, so that the cancel meets the wait for the
    // connection message.
    test::spinUntil([] { return false; }, 20);
    cancel.cancel();
    EXPECT_EQ(test::errorOf(std::move(subscribe)),
              u"OperationCanceledException: The operation was canceled."_qs);
    // The half-made connection must be closed and not kept for a later call.
    ASSERT_TRUE(test::spinUntil([&] { return f.server.openConnectionCount() == 0; }));
    // Giving up is the caller's choice, so it is not logged as a failed connect.
    EXPECT_TRUE(f.warnings().isEmpty());
    f.client->dispose();
}

} // namespace
