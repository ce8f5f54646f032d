#include <gtest/gtest.h>

#include <deque>
#include <set>

#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

#include "fakes/FakeTlsLineServer.h"
#include "fakes/TestTls.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Async.h"
#include "betfair/net/BetfairSocket.h"
#include "BetfairStreamTestSupport.h"
#include "common/TestSupport.h"

using namespace vexlane;

namespace {

// The list is captured by value, so the resolver does not depend on the caller's list. It ignores
// host and token and finishes without waiting, so a lookup takes no fake time.
BetfairResolver resolveTo(QStringList addresses)
{
    return [addresses](QString, CancellationToken) -> QCoro::Task<QList<QHostAddress>> {
        QList<QHostAddress> out;
        for (const QString& a : addresses)
            out.append(QHostAddress(a));
        co_return out;
    };
}

// Connect attempts that end only when the test says so.
struct ScriptedConnects {
    struct Attempt {
        QString address;
        qint64 startedAt = 0;
        // Shared between the waiting connector coroutine and this record, so a test can still
        // settle an attempt after the race has ended.
        std::shared_ptr<OneShot<BetfairTcpPtr>> result;
    };

    explicit ScriptedConnects(Clock& c) : clock(c) {}

    BetfairConnector connector()
    {
        // The lambda keeps a pointer to this object, which therefore has to outlive the socket
        // that holds the connector.
        return [this](QHostAddress address, quint16, CancellationToken cancel)
                   -> QCoro::Task<BetfairTcpPtr> {
            auto result = std::make_shared<OneShot<BetfairTcpPtr>>();
            const QString text = address.toString();
            // Recorded before the wait, so started() lists an attempt while it is still pending.
            attempts.push_back({text, clock.monotonicMs(), result});
            // A stubborn attempt ignores the race being over and connects anyway.
            const CancellationToken token = stubborn.count(text) ? CancellationToken{} : cancel;
            co_return co_await result->wait(token);
        };
    }

    QStringList started() const
    {
        QStringList out;
        for (const Attempt& a : attempts)
            out.append(a.address + u'@' + QString::number(a.startedAt));
        return out;
    }

    Clock& clock;
    std::deque<Attempt> attempts;
    // Looked up when an attempt starts, so an address must be entered before its turn in the race
    // comes.
    std::set<QString> stubborn;
};

// Binds a socket to a fixed address list, scripted connects and a fake clock. No network is
// touched, so the host and port given to connectAnyAsync do not matter here.
struct RaceFixture {
    RaceFixture(const QStringList& addresses)
    {
        BetfairSocketOptions options;
        options.clock = &clock;
        options.resolver = resolveTo(addresses);
        options.connector = connects.connector();
        socket = std::make_unique<BetfairSocket>(Logger(u"Test"_qs), options);
    }

    // The declaration order counts: members are destroyed in reverse, so the socket goes first,
    // then the connects its connector points to, then the clock that both use.
    FakeClock clock;
    ScriptedConnects connects{clock};
    std::unique_ptr<BetfairSocket> socket;
};

using test::errorOf;

// The four addresses give three attempts, at 0, 250 and 500 ms. The second wins while the other
// two are pending, which covers both a loser that obeys cancellation and one that does not.
TEST(BetfairSocketRace, StaggersIpv4AttemptsAndReleasesALateWinner)
{
    RaceFixture f({u"10.0.0.1"_qs, u"2001:db8::1"_qs, u"10.0.0.2"_qs, u"10.0.0.3"_qs});
    f.connects.stubborn = {u"10.0.0.3"_qs};
    auto race = f.socket->connectAnyAsync(u"stream.test"_qs, 443);
    // One millisecond short of the stagger, so a second attempt here would mean it started early.
    f.clock.advance(249);
    EXPECT_EQ(f.connects.started(), QStringList{u"10.0.0.1@0"_qs});
    f.clock.advance(1);
    f.clock.advance(250);
    // IPv6 is left out while IPv4 addresses exist.
    EXPECT_EQ(f.connects.started(),
              (QStringList{u"10.0.0.1@0"_qs, u"10.0.0.2@250"_qs, u"10.0.0.3@500"_qs}));

    auto* second = new QSslSocket;
    // The first address is still unanswered: the winner is whoever connects first, not whoever
    // stands first in the list.
    f.connects.attempts[1].result->trySetResult(BetfairTcpPtr(second));
    f.clock.settle();
    BetfairTcpPtr winner = test::await(std::move(race));
    EXPECT_EQ(winner.get(), second);

    // The first attempt was cancelled by the win; the third connects anyway and is dropped.
    QPointer<QSslSocket> late = new QSslSocket;
    f.connects.attempts[2].result->trySetResult(BetfairTcpPtr(late.data()));
    // The QPointer turns null once the socket object is deleted, which proves that a connection
    // arriving after the race is destroyed and not leaked.
    EXPECT_TRUE(test::spinUntil([&] { return late.isNull(); }));
    EXPECT_EQ(f.connects.attempts.size(), 3u);
}

TEST(BetfairSocketRace, RacesIpv6WhenThatIsAllThereIs)
{
    RaceFixture f({u"2001:db8::1"_qs, u"2001:db8::2"_qs});
    auto race = f.socket->connectAnyAsync(u"stream.test"_qs, 443);
    f.clock.advance(250);
    EXPECT_EQ(f.connects.started(),
              (QStringList{u"2001:db8::1@0"_qs, u"2001:db8::2@250"_qs}));
    // The older attempt can still win after the next one has started; a new start does not replace
    // it.
    f.connects.attempts[0].result->trySetResult(BetfairTcpPtr(new QSslSocket));
    f.clock.settle();
    EXPECT_TRUE(test::await(std::move(race)));
}

TEST(BetfairSocketRace, FailuresAndLimits)
{
    {
        SCOPED_TRACE("no address at all: no answer, at once");
        // The clock is not advanced, so the error has to come without waiting for the 10 s limit.
        RaceFixture f({});
        EXPECT_EQ(errorOf(f.socket->connectAnyAsync(u"stream.test"_qs, 443)),
                  u"TimeoutException: Betfair stream did not answer"_qs);
    }
    {
        SCOPED_TRACE("every attempt refused: the last refusal");
        RaceFixture f({u"10.0.0.1"_qs, u"10.0.0.2"_qs});
        auto race = f.socket->connectAnyAsync(u"stream.test"_qs, 443);
        f.clock.advance(250);
        // The second address fails first and the first address last. The expected text is that of
        // the first, so "last" means last in time, not last in the list.
        f.connects.attempts[1].result->trySetException(
            std::make_exception_ptr(IOException(u"Connection refused (second)"_qs)));
        f.clock.settle();
        f.connects.attempts[0].result->trySetException(
            std::make_exception_ptr(IOException(u"Connection refused (first)"_qs)));
        f.clock.settle();
        EXPECT_EQ(errorOf(std::move(race)), u"IOException: Connection refused (first)"_qs);
    }
    {
        SCOPED_TRACE("nobody answers within 10 s");
        RaceFixture f({u"10.0.0.1"_qs, u"10.0.0.2"_qs});
        auto race = f.socket->connectAnyAsync(u"stream.test"_qs, 443);
        // By now both attempts run, begun at 0 and 250 ms. The limit counts from the start of the
        // race: the step to 10'000 ms ends it, though the second attempt is only 9'750 ms old.
        f.clock.advance(9'999);
        EXPECT_EQ(f.connects.attempts.size(), 2u);
        f.clock.advance(1);
        EXPECT_EQ(errorOf(std::move(race)), u"TimeoutException: Betfair stream did not answer"_qs);
    }
    {
        SCOPED_TRACE("the caller gives up");
        RaceFixture f({u"10.0.0.1"_qs});
        CancellationSource cancel;
        auto race = f.socket->connectAnyAsync(u"stream.test"_qs, 443, cancel.token());
        f.clock.advance(100);
        cancel.cancel();
        f.clock.settle();
        // Giving up has its own exception type, so a caller can tell it from a stream that did not
        // answer.
        EXPECT_EQ(errorOf(std::move(race)),
                  u"OperationCanceledException: The operation was canceled."_qs);
    }
}

// --- over TLS with the test CA -------------------------------------------------------

BetfairSocketOptions trustingTestCa(Clock* clock = nullptr)
{
    BetfairSocketOptions options;
    // The address is fixed here, so the host name a test passes to openAsync matters for the
    // certificate check and not for where the socket connects.
    options.resolver = resolveTo({u"127.0.0.1"_qs});
    options.tls = fakes::clientConfigTrustingTestCa();
    options.clock = clock;
    return options;
}

struct OpenSocket {
    explicit OpenSocket(fakes::LineFraming framing = fakes::LineFraming::CrLf)
        : server(framing), socket(Logger(u"Test"_qs), trustingTestCa())
    {
        // The view does not own its bytes, so the line is copied before it is kept.
        socket.setLineHandler([this](QByteArrayView line) { lines.append(line.toByteArray()); });
        QObject::connect(&socket, &BetfairSocket::closed, [this] { ++closedCount; });
    }

    // Returns void because ASSERT_TRUE needs that. A failure in here ends this method but not the
    // calling test.
    void open()
    {
        test::await(socket.openAsync(u"localhost"_qs, server.port()));
        // The client can finish its handshake before the server has recorded the connection, and
        // the tests address that connection as index 0.
        ASSERT_TRUE(server.waitForConnections(1));
    }

    ScopedLogCapture log;
    fakes::FakeTlsLineServer server;
    BetfairSocket socket;
    QByteArrayList lines;
    int closedCount = 0;
};

TEST(BetfairSocketTls, FramesLinesBothWaysAndClosesOnce)
{
    OpenSocket s;
    EXPECT_FALSE(test::await(s.socket.sendAsync("too early")));
    s.open();
    EXPECT_TRUE(s.log->contains(u"Betfair stream reached 127.0.0.1:"_qs
                                + QString::number(s.server.port())));

    // Holds a CR LF line, a bare LF line, an empty line and the start of a fourth. Two lines are
    // delivered now; the piece {"c" waits until the next send completes it to {"c":3}.
    s.server.sendRaw(0, "{\"a\":1}\r\n{\"b\":2}\n\r\n{\"c\"");
    ASSERT_TRUE(test::spinUntil([&] { return s.lines.size() == 2; }));
    s.server.sendRaw(0, ":3}\n");
    ASSERT_TRUE(test::spinUntil([&] { return s.lines.size() == 3; }));
    EXPECT_EQ(s.lines, (QByteArrayList{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}));

    // Two sends started together arrive as two whole CR LF lines, in order.
    auto one = s.socket.sendAsync("{\"op\":\"one\"}");
    auto two = s.socket.sendAsync("{\"op\":\"two\"}");
    EXPECT_TRUE(test::await(std::move(one)));
    EXPECT_TRUE(test::await(std::move(two)));
    ASSERT_TRUE(s.server.waitForLines(2));
    EXPECT_EQ(s.server.lines(0), (QByteArrayList{"{\"op\":\"one\"}", "{\"op\":\"two\"}"}));

    // The server ends the stream after a tail without line end: dropped, one close.
    s.server.sendRaw(0, "{\"tail\":");
    s.server.close(0);
    ASSERT_TRUE(test::spinUntil([&] { return s.closedCount == 1; }));
    // Closing after the server's close must not raise the signal a second time.
    s.socket.close();
    EXPECT_EQ(s.closedCount, 1);
    EXPECT_EQ(s.lines.size(), 3);
    EXPECT_FALSE(test::await(s.socket.sendAsync("late")));
    EXPECT_TRUE(s.log->messages(LogLevel::Warn).isEmpty()) << s.log->messages().join(u'\n').toStdString();
}

TEST(BetfairSocketTls, EmptyLinesCountAsActivityOnly)
{
    FakeClock clock;
    fakes::FakeTlsLineServer server;
    BetfairSocket socket(Logger(u"Test"_qs), trustingTestCa(&clock));
    int delivered = 0;
    socket.setLineHandler([&](QByteArrayView) { ++delivered; });
    test::await(socket.openAsync(u"localhost"_qs, server.port()));
    ASSERT_TRUE(server.waitForConnections(1));
    EXPECT_EQ(socket.lastReadMs(), 0);
    clock.advance(5'000);
    server.sendRaw(0, "\r\n");
    // The empty line moves the read time from 0 to 5'000 without reaching the handler, so a peer
    // that sends bare line ends still counts as alive.
    ASSERT_TRUE(test::spinUntil([&] { return socket.lastReadMs() == 5'000; }));
    EXPECT_EQ(delivered, 0);
}

TEST(BetfairSocketTls, HandlerErrorAndOverlongLineStopReading)
{
    {
        OpenSocket s;
        // Replaces the collecting handler before the connection opens. Its exception must not
        // escape into the event loop: the socket logs the message and closes itself.
        s.socket.setLineHandler([](QByteArrayView) { throw FormatException(u"boom"_qs); });
        s.open();
        s.server.sendLine(0, "{}");
        ASSERT_TRUE(test::spinUntil([&] { return s.closedCount == 1; }));
        EXPECT_EQ(s.log->messages(LogLevel::Warn),
                  QStringList{u"Betfair stream read stopped: boom"_qs});
    }
    {
        OpenSocket s;
        s.open();
        // One byte over the limit and no line end, so the socket must give up instead of buffering
        // on. Nothing of the unfinished line reaches the handler.
        s.server.sendRaw(0, QByteArray(BetfairLineSplitter::kMaxPendingLine + 1, 'x'));
        ASSERT_TRUE(test::spinUntil([&] { return s.closedCount == 1; }, 60'000));
        EXPECT_EQ(s.log->messages(LogLevel::Warn),
                  QStringList{u"Betfair stream read stopped: a line of more than 16777216 bytes"_qs});
        EXPECT_TRUE(s.lines.isEmpty());
    }
}

TEST(BetfairSocketTls, RefusesACertificateForAnotherNameOrIssuer)
{
    {
        SCOPED_TRACE("issued by the test CA, for another name");
        fakes::FakeTlsLineServer server(fakes::LineFraming::CrLf, fakes::TestCertificate::WrongName);
        BetfairSocket socket(Logger(u"Test"_qs), trustingTestCa());
        const QString error = errorOf(socket.openAsync(u"localhost"_qs, server.port()));
        EXPECT_TRUE(error.startsWith(u"IOException: "_qs)) << error.toStdString();
        EXPECT_TRUE(error.contains(u"host name did not match"_qs)) << error.toStdString();
        // TCP was reached, or there would be no certificate to refuse. The count stays 0 because
        // the handshake did not complete.
        EXPECT_EQ(server.connectionCount(), 0);
        EXPECT_FALSE(test::await(socket.sendAsync("{}")));
    }
    {
        SCOPED_TRACE("right name, but the test CA is not trusted");
        fakes::FakeTlsLineServer server;
        BetfairSocketOptions options = trustingTestCa();
        // Without the test configuration the issuer is unknown, so the connect must fail although
        // the name is right.
        options.tls.reset();
        BetfairSocket socket(Logger(u"Test"_qs), options);
        const QString error = errorOf(socket.openAsync(u"localhost"_qs, server.port()));
        EXPECT_TRUE(error.startsWith(u"IOException: "_qs)) << error.toStdString();
        EXPECT_EQ(server.connectionCount(), 0);
    }
}

TEST(BetfairSocketTls, HandshakeIsBoundedAndEndsWithClose)
{
    // A server that accepts TCP and never answers the TLS hello.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    {
        FakeClock clock;
        BetfairSocket socket(Logger(u"Test"_qs), trustingTestCa(&clock));
        auto open = socket.openAsync(u"localhost"_qs, mute.serverPort());
        ASSERT_TRUE(test::spinUntil([&] { return mute.hasPendingConnections(); }));
        // The predicate is never true, so this just runs the event loop for a while. The client
        // gets to the handshake before the fake clock jumps.
        test::spinUntil([] { return false; }, 50);
        clock.advance(BetfairSocket::kHandshakeTimeoutMs);
        EXPECT_EQ(errorOf(std::move(open)),
                  u"TimeoutException: Betfair stream TLS handshake did not finish"_qs);
    }
    {
        FakeClock clock;
        BetfairSocket socket(Logger(u"Test"_qs), trustingTestCa(&clock));
        int closed = 0;
        QObject::connect(&socket, &BetfairSocket::closed, [&] { ++closed; });
        auto open = socket.openAsync(u"localhost"_qs, mute.serverPort());
        // The first case's connection was never taken from the queue, so hasPendingConnections()
        // could not show that the second one arrived. A short spin is used instead.
        test::spinUntil([] { return false; }, 50);
        socket.close();
        EXPECT_EQ(errorOf(std::move(open)), u"IOException: Betfair stream closed"_qs);
        // The signal comes once even though the open never succeeded.
        EXPECT_EQ(closed, 1);
    }
}

} // namespace
