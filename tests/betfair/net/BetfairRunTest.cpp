/*
 * Runs BetfairRun, on a BetfairTelemetryClient, against a local fake HTTP server and checks what
 * is posted and what is logged. The fixture shares one server, one network manager, one log
 * capture and one fake clock among all runs a test makes. Tests set up the server's answers before
 * creating the run, then spin the event loop until the expected bodies or log lines appear. The
 * clock stands still unless a test advances it, which is why the expected log lines can name exact
 * durations such as 0 ms.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "fakes/FakeHttpServer.h"
#include "fakes/RefusedPort.h"
#include "net/PrintQt.h"
#include "common/TestSupport.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "betfair/net/BetfairRun.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

// The first test compares these values with the posted start body, where the empty third value
// shows up as "os":null.
RunStart runStart()
{
    return RunStart{u"install-1"_qs, 10203, std::nullopt, u"Vexlane"_qs};
}

class BetfairRunTest : public ::testing::Test {
protected:
    // Only a missing address falls back to the fake server. An empty string counts as given and is
    // passed on as it is, which is how NoAddressNoRun gets a disabled run.
    std::shared_ptr<BetfairTelemetryClient> client(std::optional<QString> address)
    {
        return std::make_shared<BetfairTelemetryClient>(
            &http, address.value_or(server.baseUrl().toString() + u"api/v1/"_qs), logger,
            std::chrono::milliseconds{}, clock);
    }
    std::unique_ptr<BetfairRun> run(std::optional<QString> address = std::nullopt)
    {
        return std::make_unique<BetfairRun>(client(std::move(address)), runStart(), logger);
    }
    // Bodies come back in order of arrival and cover the whole test, not just the latest run, so a
    // test that makes several runs has to count from where it stood before.
    QList<QByteArray> bodies(const QString& path) const
    {
        QList<QByteArray> out;
        for (const FakeHttpRequest& r : server.requests())
            if (r.path == u"/api/v1/"_qs + path)
                out << r.body;
        return out;
    }
    // A run ended by a test body finishes its last send by queued calls: let them run
    // while the clock and the network manager still exist.
    void TearDown() override
    {
        FakeClock::settle();
        // The condition is never true, so this keeps the event loop turning for the full 20 ms;
        // the result does not matter.
        test::spinUntil([] { return false; }, 20);
    }
    // Matches a complete log line, not a part of one, so durations and run ids in the expected
    // text must be exact.
    bool logged(const QString& line) const { return logs->messages().contains(line); }

    // Members are destroyed in reverse order, so the capture, declared first, outlives the logger,
    // the server and the network manager.
    ScopedLogCapture logs{LogLevel::Info};
    Logger logger{u"Vexlane.Betfair.Net.BetfairRun"_qs};
    FakeHttpServer server;
    QNetworkAccessManager http;
    FakeClock clock;
};

TEST_F(BetfairRunTest, StartsThenSendsStepsInOrderWithTheRunId)
{
    FakeHttpResponse slowStart = FakeHttpResponse::json(R"({"runId":42})");
    // Holds the start's answer back, so a step that did not wait for the run id would reach the
    // server too early.
    slowStart.delayMs = 100;
    server.enqueue(u"POST"_qs, u"/api/v1/run/start"_qs, slowStart);
    // A standing handler answers both steps, whereas an enqueued answer serves a single request.
    server.on(u"POST"_qs, u"/api/v1/run/step"_qs,
              [](const FakeHttpRequest&) { return FakeHttpResponse::json("{}"); });

    auto r = run();
    // Queued before the start has answered: sent after it, with the answer's run id.
    r->step(RunStage::SignInAttempted, u"2fa"_qs);
    r->step(RunStage::Ready);
    ASSERT_TRUE(test::spinUntil([&] { return bodies(u"run/step"_qs).size() == 2; }));

    EXPECT_EQ(bodies(u"run/start"_qs),
              QList<QByteArray>{
                  R"({"installId":"install-1","version":10203,"os":null,"product":"Vexlane"})"});
    EXPECT_EQ(bodies(u"run/step"_qs),
              (QList<QByteArray>{R"({"runId":42,"stage":"SignInAttempted","reason":"2fa"})",
                                 R"({"runId":42,"stage":"Ready","reason":null})"}));
    const FakeHttpRequest& first = server.requests().constFirst();
    EXPECT_EQ(first.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(first.header("Accept"), "application/json");
    // The server has a step's body before the client has its answer, so the "sent" line needs a
    // wait of its own. Ready goes last; once its line is there, the earlier ones are too.
    ASSERT_TRUE(test::spinUntil(
        [&] { return logged(u"TELEMETRY run/step run 42 Ready sent in 0 ms"_qs); }));
    EXPECT_TRUE(logged(u"TELEMETRY run/start Vexlane 10203 sent in 0 ms"_qs));
    EXPECT_TRUE(logged(u"TELEMETRY Betfair run 42 started"_qs));
    EXPECT_TRUE(logged(u"TELEMETRY run/step run 42 SignInAttempted 2fa sent in 0 ms"_qs));
}

// One bad first answer to run/start. The warning is compared as a prefix, because the line may go
// on with details such as a parser's message.
struct StartCase {
    const char* name;
    FakeHttpResponse first;
    QString warning; // empty: none
};

TEST_F(BetfairRunTest, AFailedStartIsTriedOnceMore)
{
    // An answer without a run id, or a plain null, is retried silently. A run id given as text and
    // a status of 500 are retried too, but each logs one warning.
    const StartCase cases[] = {
        {"NoRunId", FakeHttpResponse::json(R"({"other":1})"), {}},
        {"Null", FakeHttpResponse::json("null"), {}},
        {"RunIdAsText", FakeHttpResponse::json(R"({"runId":"42"})"),
         u"TELEMETRY run/start answered what is not a run: "_qs},
        {"ServerError", FakeHttpResponse::text("no", 500),
         u"TELEMETRY run/start answered 500 in 0 ms"_qs},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture, so the log is emptied and the fault bodies already received
        // are counted. In the second case before is 1 and the wait is for 2.
        logs.sink().clear();
        const qsizetype before = bodies(u"run/fault"_qs).size();
        // Answers are used in the order they were queued: the first start gets the bad one, the
        // second gets run id 7.
        server.enqueue(u"POST"_qs, u"/api/v1/run/start"_qs, c.first);
        server.enqueue(u"POST"_qs, u"/api/v1/run/start"_qs,
                       FakeHttpResponse::json(R"({"runId":7})"));
        server.enqueue(u"POST"_qs, u"/api/v1/run/fault"_qs, FakeHttpResponse::json("{}"));
        auto r = run();
        // Raised before either start has answered, so the fault must survive the failed attempt
        // and go out with the id of the second, 7.
        r->fault(RunFaultKind::Error, InvalidOperationException(u"boom"_qs));
        ASSERT_TRUE(test::spinUntil([&] { return bodies(u"run/fault"_qs).size() == before + 1; }));
        EXPECT_EQ(
            bodies(u"run/fault"_qs).constLast(),
            R"({"runId":7,"kind":"Error","type":"InvalidOperationException","message":"boom","stack":null})");
        const QStringList warnings = logs->messages(LogLevel::Warn);
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
            EXPECT_TRUE(warnings[0].startsWith(c.warning)) << warnings[0].toStdString();
        }
    }
}

TEST_F(BetfairRunTest, UnreachableServiceTwoAttemptsThenEverythingIsDropped)
{
    const fakes::RefusedPort closed;
    const QString address = closed.url(u"http"_qs, u"/api/v1/"_qs);

    auto r = run(address);
    r->step(RunStage::SignInAttempted);
    ASSERT_TRUE(test::spinUntil(
        [&] { return logged(u"TELEMETRY Betfair run not started; its steps are dropped"_qs); }));
    // After the run has given up, later steps and faults are dropped as well, just like the one
    // queued before.
    r->step(RunStage::SignInRejected, u"no credentials"_qs);
    r->fault(RunFaultKind::Error, InvalidOperationException(u"x"_qs));
    test::spinUntil([] { return false; }, 100);

    const QStringList warnings = logs->messages(LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
    for (const QString& w : warnings)
        EXPECT_TRUE(w.startsWith(u"TELEMETRY run/start did not answer in 0 ms: "_qs))
            << w.toStdString();
    // Two warnings, one per attempt, and the closing line make three: dropped steps and faults
    // leave no line of their own.
    EXPECT_EQ(logs->messages().size(), 3);
}

TEST_F(BetfairRunTest, AnAddressThatMayNotBeRequestedFailsBothStarts)
{
    // Plain http to a remote host is refused before anything is sent, unlike the closed local port
    // above, which is tried. The refusal still uses up both attempts, hence two equal warnings.
    auto r = run(u"http://telemetry.example.invalid/api/v1/"_qs);
    r->step(RunStage::Ready);
    ASSERT_TRUE(test::spinUntil(
        [&] { return logged(u"TELEMETRY Betfair run not started; its steps are dropped"_qs); }));
    const QString failed = u"TELEMETRY run/start failed: Only https addresses may be requested, "_qs
                           u"not http://telemetry.example.invalid"_qs;
    EXPECT_EQ(logs->messages(LogLevel::Warn), (QStringList{failed, failed}));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BetfairRunTest, StartThatTimesOutCountsAsAnAttempt)
{
    FakeHttpResponse never = FakeHttpResponse::json(R"({"runId":1})");
    // Far longer than the test runs, so only the client's own timeout can end the request.
    never.delayMs = 600000;
    server.enqueue(u"POST"_qs, u"/api/v1/run/start"_qs, never);
    server.enqueue(u"POST"_qs, u"/api/v1/run/start"_qs, never);
    auto r = run();
    // The request must be under way before the clock moves, or the 30000 ms would pass before its
    // timeout had begun. The second attempt is awaited for the same reason.
    ASSERT_TRUE(server.waitForRequests(1));
    clock.advance(30000);
    ASSERT_TRUE(server.waitForRequests(2));
    clock.advance(30000);
    ASSERT_TRUE(test::spinUntil(
        [&] { return logged(u"TELEMETRY Betfair run not started; its steps are dropped"_qs); }));
    EXPECT_TRUE(logged(u"TELEMETRY run/start did not answer in 30000 ms: Request timed out"_qs));
}

TEST_F(BetfairRunTest, NoAddressNoRun)
{
    // An empty address disables the run: steps and faults are accepted but cause neither a request
    // nor a log line.
    auto r = run(QString());
    EXPECT_FALSE(r->isEnabled());
    r->step(RunStage::SignInAttempted, u"2fa"_qs);
    r->fault(RunFaultKind::Error, InvalidOperationException(u"x"_qs));
    test::spinUntil([] { return false; }, 50);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(logs->messages().isEmpty());
}

TEST_F(BetfairRunTest, BuildWithoutAddressSendsNothing)
{
    // The client below takes the address built into the program, so the test runs only where that
    // address is empty.
    if (!BetfairTelemetryClient::configuredAddress().isEmpty())
        GTEST_SKIP() << "this build carries a telemetry address; no test may reach it";
    auto configured = std::make_shared<BetfairTelemetryClient>(&http, logger);
    EXPECT_TRUE(configured->baseUri().isEmpty());
    BetfairRun r(configured, runStart(), logger);
    EXPECT_FALSE(r.isEnabled());
    r.step(RunStage::Ready);
}

TEST_F(BetfairRunTest, FaultsAreReportedOncePerPlaceAndAtMostFifty)
{
    server.enqueue(u"POST"_qs, u"/api/v1/run/start"_qs, FakeHttpResponse::json(R"({"runId":5})"));
    server.on(u"POST"_qs, u"/api/v1/run/fault"_qs,
              [](const FakeHttpRequest&) { return FakeHttpResponse::json("{}"); });
    auto r = run();
    // The first frame holds a mail address inside a path, the second a long run of letters and
    // digits; both must be masked before sending.
    const QString stack = u"at Stream.Read() in /home/jo.doe@example.com/src/x.cpp\n"
                          u"at tokenAbcdefghijklmnop0123456789()"_qs;
    r->fault(RunFaultKind::Error, IOException(u"reset for jo@example.com"_qs), stack);
    // Faults with the same stack count as one place even when their messages differ, so only the
    // first is sent. The two cancellations below are not reported and take nothing from the limit
    // of fifty.
    r->fault(RunFaultKind::Error, IOException(u"another text"_qs), stack); // same place
    r->fault(RunFaultKind::Error, OperationCanceledException());           // cancelled
    r->fault(RunFaultKind::Error, std::make_exception_ptr(TaskCanceledException()));
    // Each frame text is a new place. With the IOException already counted, frames 0 to 48 fill
    // the fifty and frames 49 to 59 are dropped.
    for (int i = 0; i < 60; ++i)
        r->fault(RunFaultKind::Unhandled, TimeoutException(u"t"_qs),
                 u"frame "_qs + QString::number(i));
    ASSERT_TRUE(test::spinUntil([&] { return bodies(u"run/fault"_qs).size() == 50; }));
    // Leaves time for a fifty-first report to arrive, which the size check below would then catch.
    test::spinUntil([] { return false; }, 100);
    const QList<QByteArray> sent = bodies(u"run/fault"_qs);
    ASSERT_EQ(sent.size(), 50);
    EXPECT_EQ(sent[0],
              R"x({"runId":5,"kind":"Error","type":"IOException","message":"reset for ***",)x"
              R"x("stack":"at Stream.Read() in ***\nat ***()"})x");
    EXPECT_EQ(
        sent[1],
        R"({"runId":5,"kind":"Unhandled","type":"TimeoutException","message":"t","stack":"frame 0"})");
    EXPECT_TRUE(sent[49].contains(R"("stack":"frame 48")"));
}

// A reason as given and as expected after cleaning; an empty optional means there is no reason at
// all.
struct ScrubCase {
    const char* name;
    std::optional<QString> reason;
    std::optional<QString> sent;
};

TEST_F(BetfairRunTest, ReasonsAreCleaned)
{
    const QString letters = u"abcdefghijklmnopqrstuvwxyz"_qs;
    const QString long300 = QString(u"x "_qs).repeated(150);
    // A run is masked when it has at least 24 characters with a lower-case letter and a digit
    // among them: 23 letters and a 1 go, 22 and a 1 stay. Masking comes before the cut to 256: cut
    // first, the 299 letters would lose their final digit and stay readable. The cut text is not
    // trimmed again, so long300 ends in a blank.
    const ScrubCase cases[] = {
        {"None", std::nullopt, std::nullopt},
        {"Blanks", u"   "_qs, std::nullopt},
        {"Trimmed", u"  no credentials \t"_qs, u"no credentials"_qs},
        {"Email", u"user jo.doe@mail.example.org refused"_qs, u"user *** refused"_qs},
        {"Secret24", u"tok "_qs + letters.left(23) + u"1 end"_qs, u"tok *** end"_qs},
        {"Run23Stays", u"tok "_qs + letters.left(22) + u"1 end"_qs,
         u"tok "_qs + letters.left(22) + u"1 end"_qs},
        {"UpperAndDigitsStay", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"_qs,
         u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"_qs},
        {"SecretCharacters", u"k=ab+/_-==0123456789abcdefgh!"_qs, u"***!"_qs},
        {"NoDigit", letters, letters},
        {"CutAfterScrubbing", long300, long300.left(256)},
        {"LongSecretThenCut", QString(u'a').repeated(299) + u"1"_qs, u"***"_qs},
        {"NotAnEmail", u"a@b and c.d"_qs, u"a@b and c.d"_qs},
    };
    for (const ScrubCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BetfairRun::clean(c.reason), c.sent);
    }
    // The mail mask takes the comma attached to the address, while the key mask stops at the full
    // stop. The key has exactly 24 characters.
    EXPECT_EQ(BetfairRun::scrub(u"mail a@b.co, key 0123456789abcdefghijklmn."_qs),
              u"mail *** key ***."_qs);
}

TEST_F(BetfairRunTest, DestroyingTheRunEndsTheSender)
{
    FakeHttpResponse slow = FakeHttpResponse::json(R"({"runId":1})");
    slow.delayMs = 600000;
    server.enqueue(u"POST"_qs, u"/api/v1/run/start"_qs, slow);
    auto r = run();
    r->step(RunStage::Ready);
    ASSERT_TRUE(server.waitForRequests(1));
    // Destroyed while its start is still unanswered, the run must neither try again nor log the
    // broken-off request as a warning.
    r.reset();
    test::spinUntil([] { return false; }, 100);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(logs->messages(LogLevel::Warn).isEmpty());
}

} // namespace
