/*
 * Runs BetDexRestClient against a FakeHttpServer with a FakeClock and checks both what its calls
 * return and what reached the server. A test first queues or installs the answers, then awaits the
 * call, then compares the recorded requests, the captured log and the tokens announced through
 * accessTokenChanged. The session tests follow one path: login, planned renewal, refresh, login
 * again as the fallback, and ordinary calls that start a renewal or wait for one. The remaining
 * tests cover error bodies, the request sent by each operation and how an envelope is unwrapped
 * into one document or a list. Tests that begin with signIn() hold access token T1, and their
 * request counts include that login.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QNetworkAccessManager>

#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "net/PrintQt.h"
#include "base/Decimal.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "betdex/net/BetDexRestClient.h"
#include "betdex/stock/BetDexStockTestSupport.h"

using namespace vexlane;
using namespace vexlane::betdex;
namespace vt = vexlane::test;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

const QString kPost = u"POST"_qs;
const QString kGet = u"GET"_qs;
const QString kSessions = u"/sessions"_qs;
const QString kRefresh = u"/sessions/refresh"_qs;
// This is the JSON form of login(). Bodies are compared byte for byte, so key order and the lack
// of spaces matter, and a change to login() needs the same change here.
constexpr char kLoginBody[] = R"({"appId":"app-1","walletId":"w-1","apiKey":"secret-api-key"})";

using vexlane::betdex::test::utc;

/// A session answer; absent parts are left out of the text.
FakeHttpResponse session(const char* access, std::optional<const char*> refresh = "R1",
                         std::optional<const char*> accessExpiry = "2024-01-01T00:30:00Z",
                         std::optional<const char*> refreshExpiry = "2024-01-08T00:00:00Z")
{
    // The object stays open until the return statement, so that each optional part can be appended
    // with its own leading comma. The values are inserted unescaped and must not contain quotes or
    // backslashes.
    QByteArray s = R"({"accessToken":")" + QByteArray(access) + '"';
    // Passing nullopt leaves the key out, while "" writes an empty refresh token. The client
    // treats the two differently: an absent one keeps the old token, an empty one replaces it.
    if (refresh)
        s += R"(,"refreshToken":")" + QByteArray(*refresh) + '"';
    if (accessExpiry)
        s += R"(,"accessExpiresAt":")" + QByteArray(*accessExpiry) + '"';
    if (refreshExpiry)
        s += R"(,"refreshExpiresAt":")" + QByteArray(*refreshExpiry) + '"';
    return FakeHttpResponse::json(R"({"_meta":{"_primary_document":"Sessions"},"sessions":[)" + s +
                                  "}]}");
}

FakeHttpResponse fixtureAnswer(const char* name)
{
    return FakeHttpResponse::json(
        vt::readFile(vt::testData(u"betdex/"_qs + QString::fromLatin1(name))));
}

// The three values must match kLoginBody, which the tests expect both at the first login and when
// the client logs in again by itself.
CreateSessionRequest login()
{
    return {u"app-1"_qs, u"w-1"_qs, u"secret-api-key"_qs};
}

class BetDexRestClientTest : public ::testing::Test {
protected:
    // adopted collects each announced token in order, which separates a token the client took over
    // from one it merely returned to the caller. Qt drops the connection when the client is
    // destroyed, so resetting the client in a test needs no disconnect.
    BetDexRestClientTest()
    {
        QObject::connect(client.get(), &BetDexRestClient::accessTokenChanged,
                         [this](const QString& token) { adopted.append(token); });
    }

    /// Logs in; the session's access token is T1 unless told otherwise.
    void signIn(FakeHttpResponse answer = session("T1"))
    {
        // The answer has to be queued before the call starts. ASSERT_TRUE requires a function
        // returning void, and when it fails it leaves this helper only, not the test that called
        // it.
        server.enqueue(kPost, kSessions, std::move(answer));
        const ApiResponse<Session> r = vt::await(client->startSessionAsync(login()));
        ASSERT_TRUE(r.isSuccess) << r.error.value_or(QString()).toStdString();
    }

    // Both method and path must match, and each match adds 1 because the bool converts to a
    // number. A login made through signIn() counts as one POST to /sessions.
    qsizetype count(const QString& method, const QString& path) const
    {
        qsizetype n = 0;
        for (const FakeHttpRequest& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Picks records of exactly this level, not of this level and above, and keeps their order.
    QStringList logLines(LogLevel level) const
    {
        QStringList out;
        for (const LogRecord& r : logs->records())
            if (r.level == level)
                out.append(r.message);
        return out;
    }

    // Needs at least one recorded request, since constLast() must not be called on an empty list.
    const FakeHttpRequest& last() const { return server.requests().constLast(); }

    // Captures from Trace upwards so that the logging test also sees the most detailed lines. The
    // order of these members matters: the client's initializer uses server, http, clock and meter,
    // so they are built before it and, destruction being in reverse, outlive it.
    ScopedLogCapture logs{LogLevel::Trace};
    FakeHttpServer server;
    QNetworkAccessManager http;
    // Time stands at 2024-01-01 00:00 UTC until a test moves it, so the default session has 30
    // minutes left on its access token and a week on its refresh token.
    FakeClock clock{utc(0, 0)};
    ApiMeter meter{clock};
    std::unique_ptr<BetDexRestClient> client = std::make_unique<BetDexRestClient>(
        &http, server.baseUrl().toString(), Logger(u"Vexlane.BetDex.Net.BetDexRestClient"_qs),
        clock, meter);
    QStringList adopted;
};

// ---- sessions ----

TEST_F(BetDexRestClientTest, RenewTimeIsAQuarterOfWhatIsLeftAtMostTwoMinutes)
{
    struct Case {
        qint64 leftMs;
        QDateTime renewAt;
    };
    // The lead before expiry is the smaller of a quarter of the time left and 2 minutes, so the
    // two rules meet at 8 minutes left. With nothing left, the plan is counted from the clock
    // instead of the expiry, and an hour past expiry gives the same result as one second past.
    const Case cases[] = {
        {60 * 60 * 1000, utc(0, 58)}, // an hour left: 2 minutes before
        {8 * 60 * 1000, utc(0, 6)},   // a quarter is exactly 2 minutes
        {4 * 60 * 1000, utc(0, 3)},   // 4 minutes left: 1 minute before
        {20 * 1000, utc(0, 0, 15)},   // 20 seconds left: 5 seconds before
        {0, utc(0, 0, 30)},           // expiring now: 30 s from now
        {-1000, utc(0, 0, 30)},       // already expired: 30 s from now
        {-3600 * 1000, utc(0, 0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftMs);
        EXPECT_EQ(client->renewTime(utc(0, 0).addMSecs(c.leftMs)), c.renewAt);
    }
    // compared by instant, whatever the offset
    const QDateTime inBerlin = utc(1, 0).toOffsetFromUtc(3600);
    // 02:00 at offset +01:00 is 01:00 UTC, one hour after the clock, so the 2 minute lead gives
    // 00:58 UTC.
    EXPECT_EQ(client->renewTime(inBerlin), utc(0, 58));
}

TEST_F(BetDexRestClientTest, StartAdoptsTheSession)
{
    signIn();
    const FakeHttpRequest& req = last();
    EXPECT_EQ(req.method, kPost);
    EXPECT_EQ(req.target, QByteArray("/sessions"));
    EXPECT_EQ(req.body, QByteArray(kLoginBody));
    // Nothing is held yet at the first login, so this alone does not show that session calls leave
    // the header out; the bearer test repeats the check while T1 is held.
    EXPECT_FALSE(req.hasHeader("Authorization"));
    EXPECT_EQ(client->accessToken(), u"T1"_qs);
    EXPECT_EQ(client->accessExpiry(), utc(0, 30));
    // 30 minutes are left and a quarter of that is 7.5 minutes, so the 2 minute limit applies:
    // 00:30 becomes 00:28.
    EXPECT_EQ(client->renewAt(), utc(0, 28));
    EXPECT_EQ(adopted, QStringList{u"T1"_qs});
    const QStringList info = logLines(LogLevel::Info);
    ASSERT_EQ(info.size(), 1);
    // the date's text is the logger's own form
    EXPECT_TRUE(info[0].startsWith(u"BetDEX session token valid until "_qs));
    EXPECT_TRUE(info[0].contains(u"2024"_qs) && info[0].contains(u"30"_qs))
        << info[0].toStdString();
}

TEST_F(BetDexRestClientTest, SessionWithoutExpiryPlansNoRenewal)
{
    signIn(session("T1", "R1", std::nullopt, std::nullopt));
    EXPECT_EQ(client->accessToken(), u"T1"_qs);
    EXPECT_FALSE(client->accessExpiry());
    EXPECT_FALSE(client->renewAt());
    // The line is still logged without an expiry and simply ends after the space, where the date
    // would stand.
    EXPECT_EQ(logLines(LogLevel::Info), QStringList{u"BetDEX session token valid until "_qs});
}

TEST_F(BetDexRestClientTest, RefusedOrEmptyLoginsChangeNothing)
{
    struct Case {
        const char* name;
        FakeHttpResponse answer;
        bool success;
        QString error;
    };
    // EmptyToken differs from the others: the caller gets a success because a session did arrive,
    // but a session with an empty access token is not adopted and its login is not kept for
    // renewals.
    const Case cases[] = {
        {"Refused",
         FakeHttpResponse::json(R"({"title":"Unauthorized","details":["bad api key"]})", 401),
         false, u"Unauthorized: bad api key"_qs},
        {"NoSession", FakeHttpResponse::json(R"({"_meta":{},"sessions":[]})"), false,
         u"No session in response"_qs},
        {"NullSession", FakeHttpResponse::json(R"({"sessions":[null]})"), false,
         u"No session in response"_qs},
        {"EmptyToken", session(""), true, QString()},
    };
    // The cases share one client, so each one also shows that the cases before it left no token
    // and no planned renewal behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(kPost, kSessions, c.answer);
        const ApiResponse<Session> r = vt::await(client->startSessionAsync(login()));
        EXPECT_EQ(r.isSuccess, c.success);
        EXPECT_EQ(r.error.value_or(QString()), c.error);
        EXPECT_TRUE(client->accessToken().isEmpty());
        EXPECT_FALSE(client->renewAt());
    }
    EXPECT_TRUE(adopted.isEmpty());
    // with no login kept there is nothing to renew with: no request, no log line
    const qsizetype sent = server.requests().size();
    // The refused logins may have logged lines of their own; clearing them leaves only what the
    // renewal would add.
    logs.sink().clear();
    EXPECT_FALSE(vt::await(client->renewSessionAsync()));
    EXPECT_EQ(server.requests().size(), sent);
    EXPECT_TRUE(logs->messages().isEmpty());
}

TEST_F(BetDexRestClientTest, BearerOnlyWhenATokenIsHeldAndNeverOnSessionCalls)
{
    server.on(kGet, u"/categories"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("categories.json"); });
    // This call runs before any login and must still succeed: without a token the client sends the
    // request without the header instead of refusing it.
    ASSERT_TRUE(vt::await(client->fetchCategoriesAsync()).isSuccess);
    EXPECT_FALSE(last().hasHeader("Authorization"));

    signIn();
    ASSERT_TRUE(vt::await(client->fetchCategoriesAsync()).isSuccess);
    EXPECT_EQ(last().header("Authorization"), QByteArray("Bearer T1"));

    // T1 is held from here on, so the missing header on the next two calls comes from the kind of
    // call, not from the lack of a token.
    server.enqueue(kPost, kRefresh, session("T2"));
    ASSERT_TRUE(vt::await(client->refreshSessionAsync(RefreshSessionRequest{u"R1"_qs})).isSuccess);
    EXPECT_FALSE(last().hasHeader("Authorization"));
    EXPECT_EQ(last().body, QByteArray(R"({"refreshToken":"R1"})"));
    server.enqueue(kPost, kSessions, session("T3"));
    ASSERT_TRUE(vt::await(client->createSessionAsync(login())).isSuccess);
    EXPECT_FALSE(last().hasHeader("Authorization"));
    EXPECT_EQ(client->accessToken(), u"T1"_qs); // the plain session calls adopt nothing
}

TEST_F(BetDexRestClientTest, TwoConcurrent401sCauseOneRenewal)
{
    signIn();
    // The handler answers by token: anything but T2 gets a 401. The first try of each call fails
    // with T1, and only a repeat sent after the renewal can succeed.
    server.on(kGet, u"/categories"_qs, [](const FakeHttpRequest& r) {
        if (r.header("Authorization") == "Bearer T2")
            return fixtureAnswer("categories.json");
        return FakeHttpResponse::text("token expired", 401);
    });
    FakeHttpResponse refreshed = session("T2");
    refreshed.delayMs = 300; // both 401s arrive while the renewal is under way
    server.enqueue(kPost, kRefresh, refreshed);

    // Both calls are started before either is awaited, so they overlap. Awaiting the first at once
    // would let it finish the renewal alone, and the second would start with T2.
    auto first = client->fetchCategoriesAsync();
    auto second = client->fetchCategoriesAsync();
    const auto a = vt::await(std::move(first));
    const auto b = vt::await(std::move(second));
    EXPECT_TRUE(a.isSuccess) << a.error.value_or(QString()).toStdString();
    EXPECT_TRUE(b.isSuccess) << b.error.value_or(QString()).toStdString();
    EXPECT_EQ(a.data->size(), 2);

    EXPECT_EQ(count(kPost, kRefresh), 1);
    EXPECT_EQ(count(kPost, kSessions), 1); // the login only
    // Each call is sent twice, once with T1 and once with T2, which makes 4 requests for 2 calls.
    EXPECT_EQ(count(kGet, u"/categories"_qs), 4);
    qsizetype withNewToken = 0;
    for (const FakeHttpRequest& r : server.requests())
        withNewToken += r.path == u"/categories" && r.header("Authorization") == "Bearer T2";
    EXPECT_EQ(withNewToken, 2);
    // The second call uses the token the first renewal brought, so T2 is announced once and not
    // once per waiting call.
    EXPECT_EQ(adopted, (QStringList{u"T1"_qs, u"T2"_qs}));
}

TEST_F(BetDexRestClientTest, A401AfterTheRenewalIsTheAnswer)
{
    signIn();
    // The server refuses whatever token it is given, so the renewal succeeds but does not help.
    // The client repeats a call once at most; without that limit it would keep renewing and
    // repeating here.
    server.on(kGet, u"/categories"_qs,
              [](const FakeHttpRequest&) { return FakeHttpResponse::text("no", 401); });
    server.enqueue(kPost, kRefresh, session("T2"));
    const auto r = vt::await(client->fetchCategoriesAsync());
    EXPECT_FALSE(r.isSuccess);
    // The body "no" is not a known error shape, so the failure carries no code.
    EXPECT_FALSE(r.errorCode);
    EXPECT_EQ(count(kGet, u"/categories"_qs), 2);
    EXPECT_EQ(count(kPost, kRefresh), 1);
}

TEST_F(BetDexRestClientTest, RefreshFailureLogsInAgainWithTheKeptRequest)
{
    signIn();
    // The refresh is answered with a 401 of its own. That must lead to a login and not to another
    // renewal, as the three requests checked below show.
    server.enqueue(kPost, kRefresh,
                   FakeHttpResponse::json(
                       R"({"errorCode":"INVALID_REFRESH_TOKEN","errorMessage":"revoked"})", 401));
    server.enqueue(kPost, kSessions, session("T2"));
    EXPECT_TRUE(vt::await(client->renewSessionAsync()));

    // The sequence is login, refresh, login. This is an ASSERT because the lines below index into
    // the list.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests()[1].path, kRefresh);
    EXPECT_EQ(server.requests()[1].body, QByteArray(R"({"refreshToken":"R1"})"));
    EXPECT_EQ(server.requests()[2].path, kSessions);
    // The second login repeats the first one's body exactly: the client kept the request given to
    // startSessionAsync and needs nothing new from the caller.
    EXPECT_EQ(server.requests()[2].body, QByteArray(kLoginBody));
    EXPECT_EQ(client->accessToken(), u"T2"_qs);
    EXPECT_EQ(
        logLines(LogLevel::Warn),
        QStringList{
            u"BetDEX session refresh failed, logging in again: INVALID_REFRESH_TOKEN: revoked"_qs});
}

TEST_F(BetDexRestClientTest, RefreshTokenThatRanOutGoesStraightToLogin)
{
    signIn(session("T1", "R1", "2024-01-01T00:30:00Z", "2024-01-01T00:00:00Z")); // ends now
    server.enqueue(kPost, kSessions, session("T2"));
    EXPECT_TRUE(vt::await(client->renewSessionAsync()));
    // An expiry equal to the current time already counts as run out. The refresh is skipped and
    // not tried and failed, which is why no warning is expected either.
    EXPECT_EQ(count(kPost, kRefresh), 0);
    EXPECT_EQ(count(kPost, kSessions), 2);
    EXPECT_TRUE(logLines(LogLevel::Warn).isEmpty());
    EXPECT_EQ(client->accessToken(), u"T2"_qs);
}

TEST_F(BetDexRestClientTest, FailedRenewalKeepsTheOldToken)
{
    signIn();
    // Both ways of renewing fail here: the refresh with a 500, then the login with a 403. The
    // first leaves a warning, and the second an error line carrying the login's message.
    server.enqueue(kPost, kRefresh, FakeHttpResponse::text("", 500));
    server.enqueue(kPost, kSessions, FakeHttpResponse::json(R"({"title":"Forbidden"})", 403));
    EXPECT_FALSE(vt::await(client->renewSessionAsync()));
    EXPECT_EQ(client->accessToken(), u"T1"_qs);
    // The planned time stays as well as the token, so once the clock reaches 00:28 the renewal is
    // due as before.
    EXPECT_EQ(client->renewAt(), utc(0, 28));
    EXPECT_EQ(adopted, QStringList{u"T1"_qs});
    EXPECT_EQ(logLines(LogLevel::Warn).size(), 1);
    const QStringList errors = logLines(LogLevel::Error);
    EXPECT_TRUE(errors.contains(u"BetDEX session could not be renewed: Forbidden"_qs))
        << errors.join(u'\n').toStdString();

    // the next renewal tries again with the same login
    server.enqueue(kPost, kRefresh, session("T2"));
    EXPECT_TRUE(vt::await(client->renewSessionAsync()));
    EXPECT_EQ(client->accessToken(), u"T2"_qs);
}

TEST_F(BetDexRestClientTest, RefreshTokenAndItsExpiryAreKeptWhenALaterSessionHasNone)
{
    signIn();
    // The first nullopt drops the refresh token and the second its expiry. The client has to go on
    // with R1 and 2024-01-08 from the login.
    server.enqueue(kPost, kRefresh,
                   session("T2", std::nullopt, "2024-01-01T01:00:00Z", std::nullopt));
    ASSERT_TRUE(vt::await(client->renewSessionAsync()));
    // The clock still stands at 00:00, so an expiry of 01:00 leaves 60 minutes, and the 2 minute
    // limit puts the renewal at 00:58.
    EXPECT_EQ(client->renewAt(), utc(0, 58));

    // R1 is still held and still valid: the next renewal refreshes with it
    server.enqueue(kPost, kRefresh, session("T3", "", std::nullopt, std::nullopt));
    ASSERT_TRUE(vt::await(client->renewSessionAsync()));
    EXPECT_EQ(last().body, QByteArray(R"({"refreshToken":"R1"})"));
    // Unlike the refresh token, the access token's expiry is not carried over: T3 came without
    // one, so the time planned for T2 is dropped.
    EXPECT_FALSE(client->renewAt());

    // an empty refresh token was carried: no refresh any more, a login instead
    server.enqueue(kPost, kSessions, session("T4"));
    ASSERT_TRUE(vt::await(client->renewSessionAsync()));
    // Two refreshes brought T2 and T3, and two logins brought T1 and T4.
    EXPECT_EQ(count(kPost, kRefresh), 2);
    EXPECT_EQ(count(kPost, kSessions), 2);
    EXPECT_EQ(adopted, (QStringList{u"T1"_qs, u"T2"_qs, u"T3"_qs, u"T4"_qs}));
}

TEST_F(BetDexRestClientTest, DueRenewalRunsBeforeTheCall)
{
    signIn();
    server.on(kGet, u"/categories"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("categories.json"); });
    // This is one second before the planned 00:28, so the call goes out with T1 and no renewal.
    clock.setUtcNow(utc(0, 27, 59));
    ASSERT_TRUE(vt::await(client->fetchCategoriesAsync()).isSuccess);
    EXPECT_EQ(count(kPost, kRefresh), 0);

    // The planned time itself already counts as due, with no second of delay.
    clock.setUtcNow(utc(0, 28));
    server.enqueue(kPost, kRefresh, session("T2", "R2", "2024-01-01T00:58:00Z"));
    ASSERT_TRUE(vt::await(client->fetchCategoriesAsync()).isSuccess);
    ASSERT_EQ(count(kPost, kRefresh), 1);
    // The last request is the categories call and it carries T2, so the renewal finished before
    // the call was sent and not beside it.
    EXPECT_EQ(last().header("Authorization"), QByteArray("Bearer T2"));
    // At 00:28 the new expiry of 00:58 leaves 30 minutes. A quarter would be 7.5 minutes, so the 2
    // minute limit gives 00:56.
    EXPECT_EQ(client->renewAt(), utc(0, 56));

    // a due renewal that fails still lets the call go out with the old token
    clock.setUtcNow(utc(0, 57));
    // 00:57 lies after the planned 00:56 but before the expiry at 00:58. T2 is still good, so
    // failing the call because of the renewal would lose an answer the server can give.
    server.enqueue(kPost, kRefresh, FakeHttpResponse::text("down", 503));
    server.enqueue(kPost, kSessions, FakeHttpResponse::text("down", 503));
    ASSERT_TRUE(vt::await(client->fetchCategoriesAsync()).isSuccess);
    EXPECT_EQ(last().header("Authorization"), QByteArray("Bearer T2"));
}

TEST_F(BetDexRestClientTest, TheLoginRequestIsNeverLogged)
{
    // Raw logging is where request and answer texts could reach the log, so the check runs with it
    // switched on.
    client->setLogRaw(true);
    signIn();
    // The failed refresh forces a second login, so the log covers the caller's own login, a
    // refresh and a login the client makes by itself.
    server.enqueue(kPost, kRefresh, FakeHttpResponse::text("", 500));
    server.enqueue(kPost, kSessions, session("T2"));
    ASSERT_TRUE(vt::await(client->renewSessionAsync()));
    // With an empty log the loop below would pass without checking anything.
    ASSERT_FALSE(logs->messages().isEmpty());
    for (const QString& line : logs->messages()) {
        EXPECT_FALSE(line.contains(u"secret-api-key"_qs)) << line.toStdString();
        // The quotes make this match the token as a JSON value, which would occur in the login's
        // answer as well as in the refresh request.
        EXPECT_FALSE(line.contains(u"\"R1\""_qs)) << line.toStdString();
    }
}

TEST_F(BetDexRestClientTest, OnlyTheCallersCancellationEndsTheWaitForTheLock)
{
    signIn();
    FakeHttpResponse slow = session("T2");
    // The delay keeps the first renewal under way, holding the lock, while the second is started
    // and cancelled.
    slow.delayMs = 300;
    server.enqueue(kPost, kRefresh, slow);
    auto running = client->renewSessionAsync();

    CancellationSource source;
    // Only this call gets the token. It is still waiting for its turn when the source is
    // cancelled, so it ends with the exception and has sent nothing.
    auto waiting = client->renewSessionAsync(source.token());
    source.cancel();
    EXPECT_THROW(vt::await(std::move(waiting)), OperationCanceledException);
    // The renewal that holds the lock is untouched by the other caller's cancellation and still
    // adopts T2.
    EXPECT_TRUE(vt::await(std::move(running)));
    EXPECT_EQ(client->accessToken(), u"T2"_qs);
    EXPECT_EQ(count(kPost, kRefresh), 1);
}

TEST_F(BetDexRestClientTest, ClientDestroyedDuringARenewal)
{
    signIn();
    FakeHttpResponse slow = session("T2");
    slow.delayMs = 300;
    server.enqueue(kPost, kRefresh, slow);
    auto running = client->renewSessionAsync();
    auto waiting = client->renewSessionAsync();
    // At this point one renewal waits for the server and the other for the lock. Both futures must
    // end with an exception, as a caller awaiting one that never completes would hang.
    client.reset();
    EXPECT_THROW(vt::await(std::move(running)), ObjectDisposedException);
    EXPECT_THROW(vt::await(std::move(waiting)), ObjectDisposedException);
    // The answer with T2 was still outstanding when the client went, so only the login's token was
    // ever announced.
    EXPECT_EQ(adopted, QStringList{u"T1"_qs});
}

TEST_F(BetDexRestClientTest, WithoutANetworkManagerTheClientMakesItsOwn)
{
    // This client shares the server, clock and meter with the fixture, but its signal is not
    // connected, so adopted does not see T9.
    BetDexRestClient own(nullptr, server.baseUrl().toString(), Logger(u"BetDexRestClient"_qs),
                         clock, meter);
    server.enqueue(kPost, kSessions, session("T9"));
    EXPECT_TRUE(vt::await(own.startSessionAsync(login())).isSuccess);
    EXPECT_EQ(own.accessToken(), u"T9"_qs);
}

// ---- error bodies ----

TEST_F(BetDexRestClientTest, ErrorBodies)
{
    struct Case {
        const char* body;
        bool parsed;
        QString message;
        QString code;
    };
    // A non-empty string title wins over errorCode and serves as the code too. Details count only
    // as an array; null and blank entries are dropped and the rest joined with "; ", so
    // [null,"","x"] gives "Bad Request: x". Without a usable title a non-empty errorCode is
    // required, followed by errorMessage unless that is blank. Keys are case-sensitive and the
    // root must be an object.
    const Case cases[] = {
        {R"({"title":"Bad Request","details":["a","b"]})", true, u"Bad Request: a; b"_qs,
         u"Bad Request"_qs},
        {R"({"title":"Bad Request","details":[]})", true, u"Bad Request"_qs, u"Bad Request"_qs},
        {R"({"title":"Bad Request","details":[null,"","x"]})", true, u"Bad Request: x"_qs,
         u"Bad Request"_qs},
        {R"({"title":"Bad Request","details":[" "]})", true, u"Bad Request"_qs, u"Bad Request"_qs},
        {R"({"title":"Bad Request","details":"x"})", true, u"Bad Request"_qs, u"Bad Request"_qs},
        {R"({"title":"T","errorCode":"E","errorMessage":"m"})", true, u"T"_qs, u"T"_qs},
        {R"({"title":"","errorCode":"E1","errorMessage":"went wrong"})", true, u"E1: went wrong"_qs,
         u"E1"_qs},
        {R"({"errorCode":"E1","errorMessage":"  "})", true, u"E1"_qs, u"E1"_qs},
        {R"({"errorCode":"E1"})", true, u"E1"_qs, u"E1"_qs},
        {R"({"title":5,"errorCode":"E1"})", true, u"E1"_qs, u"E1"_qs},
        {R"({"Title":"case counts","ErrorCode":"E1"})", false, {}, {}},
        {R"({"errorCode":"","errorMessage":"m"})", false, {}, {}},
        {R"({"message":"other shape"})", false, {}, {}},
        {R"([{"title":"in an array"}])", false, {}, {}},
        {"plain text", false, {}, {}},
        {"  \r\n ", false, {}, {}},
        {"", false, {}, {}},
        {R"({"title":"cut)", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Parsing needs neither a login nor a request; the text and status are passed in directly.
        const RestErrorInfo info = client->parseError(QString::fromUtf8(c.body), 400);
        EXPECT_EQ(info.ok, c.parsed);
        // A body that is not understood is judged by ok alone; its message and code are left
        // unchecked.
        if (c.parsed) {
            EXPECT_EQ(info.message, c.message);
            EXPECT_EQ(info.code, c.code);
        }
    }
}

// ---- operations ----

TEST_F(BetDexRestClientTest, EveryOperationSendsItsRequest)
{
    signIn();
    server.on(kPost, u"/orders"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("order.json"); });
    server.on(kPost, u"/orders/42/cancel"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("order.json"); });
    // The route is written with a plain slash although the client sends /orders/a%2Fb. The encoded
    // form is checked through target.
    server.on(kGet, u"/orders/a/b"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("order.json"); });
    server.on(kGet, u"/orders"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("order.json"); });
    server.on(kGet, u"/trades"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("trades.json"); });
    server.on(kGet, u"/markets"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("market.json"); });
    server.on(kGet, u"/markets/01HZMKT7"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("market.json"); });
    server.on(kGet, u"/market-prices/ladder"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("ladder.json"); });
    server.on(kGet, u"/wallets/w-1"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("wallet.json"); });
    server.on(kGet, u"/wallets/w-1/positions-all"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("positions.json"); });
    server.on(kGet, u"/events"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("events.json"); });
    server.on(kGet, u"/categories"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("categories.json"); });

    // Side and keepWhenInPlay are left at their defaults, which still appear in the expected body
    // as "For" and false. runnerId is sent under the key outcomeId.
    CreateOrderRequest order;
    order.walletId = u"w-1"_qs;
    order.marketId = u"01HZMKT7"_qs;
    order.runnerId = u"01HZOUT1"_qs;
    // Parsing from text keeps the trailing zero, and the body is expected to show 2.50 and not
    // 2.5, while the stake built from an integer appears as 10.
    order.price = Decimal::parse(std::string_view("2.50"));
    order.stake = Decimal(10);
    order.reference = u"bot_42"_qs;

    struct Case {
        const char* name;
        std::function<bool()> call; ///< runs the operation; true when it succeeded as expected
        const char* method;
        const char* target;
        QByteArray body;
    };
    // The optional always holds a value here, so q("size", "") is a present but empty parameter,
    // not an absent one.
    const auto q = [](const char* n, const char* v) {
        return std::pair<QString, std::optional<QString>>(QString::fromUtf8(n),
                                                          QString::fromUtf8(v));
    };
    BetDexRestClient& c = *client;
    // The lambdas capture by reference and send nothing while the table is built; each request
    // goes out when the loop runs its case.
    const Case cases[] = {
        {"CreateOrder",
         [&] { return vt::await(c.createOrderAsync(order)).data->id == u"01HZX3K8Q2ORD"; }, "POST",
         "/orders",
         R"({"walletId":"w-1","marketId":"01HZMKT7","side":"For","outcomeId":"01HZOUT1","price":2.50,)"
         R"("stake":10,"keepWhenInPlay":false,"reference":"bot_42"})"},
        {"CancelOrder",
         [&] { return vt::await(c.cancelOrderAsync(u"42"_qs)).data->status.has_value(); },
         "POST",
         "/orders/42/cancel",
         {}},
        {"FetchOrderEncodesTheId",
         [&] { return vt::await(c.fetchOrderAsync(u"a/b"_qs)).isSuccess; },
         "GET",
         "/orders/a%2Fb",
         {}},
        {"FetchOrdersPage",
         [&] {
             // A key may be repeated for several values. The query keeps each pair in the order
             // given and does not merge them into one parameter.
             return vt::await(c.fetchOrdersEnvelopeAsync(
                                  {q("walletIds", "w-1"), q("statuses", "Pending"),
                                   q("statuses", "Unmatched"), q("statuses", "PartiallyMatched"),
                                   q("size", "50"), q("page", "0")}))
                 .data->markets.has_value();
         },
         "GET",
         "/orders?walletIds=w-1&statuses=Pending&statuses=Unmatched&statuses=PartiallyMatched"
         "&size=50&page=0",
         {}},
        {"FetchTradesDropsEmptyValues",
         [&] {
             // The empty size vanishes from the query entirely, with no "size=" left behind, and
             // the parameters around it keep their order.
             return vt::await(c.fetchTradesEnvelopeAsync(
                                  {q("walletIds", "w-1"), q("size", ""), q("page", "1")}))
                        .data->trades->size() == 2;
         },
         "GET",
         "/trades?walletIds=w-1&page=1",
         {}},
        {"FetchMarketsPage",
         [&] {
             // In fromDateTime the colons become %3A and the plus becomes %2B. The plus matters
             // most, since many servers read a bare one in a query as a space.
             return vt::await(c.fetchMarketsEnvelopeAsync(
                                  {q("size", "100"), q("statuses", "Open"), q("eventIds", "e1"),
                                   q("eventIds", "e2"), q("inPlayStatuses", "InPlay"),
                                   q("fromDateTime", "2024-05-01T00:00:00.0000000+00:00"),
                                   q("page", "0")}))
                 .data->marketOutcomes.has_value();
         },
         "GET",
         "/markets?size=100&statuses=Open&eventIds=e1&eventIds=e2&inPlayStatuses=InPlay"
         "&fromDateTime=2024-05-01T00%3A00%3A00.0000000%2B00%3A00&page=0",
         {}},
        {"FetchMarket",
         [&] {
             return vt::await(c.fetchMarketEnvelopeAsync(u"01HZMKT7"_qs)).data->markets->size() ==
                    1;
         },
         "GET",
         "/markets/01HZMKT7",
         {}},
        {"FetchLadder",
         [&] { return vt::await(c.fetchLadderAsync(u"7"_qs)).data->at(0)->prices->size() == 8; },
         "GET",
         "/market-prices/ladder?marketId=7",
         {}},
        {"FetchWallet",
         [&] { return vt::await(c.fetchWalletAsync(u"w-1"_qs)).data->balances->size() == 2; },
         "GET",
         "/wallets/w-1",
         {}},
        {"FetchAllPositions",
         [&] { return vt::await(c.fetchAllPositionsAsync(u"w-1"_qs)).data->size() == 1; },
         "GET",
         "/wallets/w-1/positions-all",
         {}},
        {"FetchEvents",
         [&] {
             return vt::await(c.fetchEventsAsync({q("categoryIds", "SPORTS"), q("active", "true")}))
                        .data->size() == 2;
         },
         "GET",
         "/events?categoryIds=SPORTS&active=true",
         {}},
        {"FetchEventsPage",
         [&] {
             return vt::await(
                        c.fetchEventsEnvelopeAsync({q("categoryIds", "SPORTS"), q("active", "true"),
                                                    q("size", "200"), q("page", "2")}))
                 .data->eventGroups.has_value();
         },
         "GET",
         "/events?categoryIds=SPORTS&active=true&size=200&page=2",
         {}},
        {"FetchCategories",
         [&] { return vt::await(c.fetchCategoriesAsync()).data->size() == 2; },
         "GET",
         "/categories",
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const qsizetype before = server.requests().size();
        EXPECT_TRUE(k.call());
        // Exactly one request per case shows that no renewal or repeat slipped in. It also makes
        // sure last() belongs to this case and not to the one before, hence the ASSERT.
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(last().method, QString::fromLatin1(k.method));
        EXPECT_EQ(last().target, QByteArray(k.target));
        EXPECT_EQ(last().body, k.body);
        // The clock stays at 00:00, well before the renewal planned for 00:28, so each case still
        // carries T1.
        EXPECT_EQ(last().header("Authorization"), QByteArray("Bearer T1"));
    }
}

TEST_F(BetDexRestClientTest, UnwrappingAnswers)
{
    signIn();
    // An operation that returns a single document turns an empty array into a failure, although
    // HTTP succeeded. There is no server error behind it, so no code is set.
    server.enqueue(kGet, u"/orders/1"_qs, FakeHttpResponse::json(R"({"_meta":{},"orders":[]})"));
    const auto noOrder = vt::await(client->fetchOrderAsync(u"1"_qs));
    EXPECT_FALSE(noOrder.isSuccess);
    EXPECT_EQ(noOrder.error, u"No order in response"_qs);
    EXPECT_FALSE(noOrder.errorCode);

    server.enqueue(kGet, u"/wallets/w"_qs, FakeHttpResponse::json(R"({"_meta":{}})"));
    EXPECT_EQ(vt::await(client->fetchWalletAsync(u"w"_qs)).error, u"No wallet in response"_qs);

    // For an operation that returns a list, a missing array means an empty list and a success,
    // unlike the wallet above, where the same body is a failure.
    server.enqueue(kGet, u"/categories"_qs, FakeHttpResponse::json(R"({"_meta":{}})"));
    const auto noCategories = vt::await(client->fetchCategoriesAsync());
    EXPECT_TRUE(noCategories.isSuccess);
    EXPECT_TRUE(noCategories.data->isEmpty());

    server.enqueue(kGet, u"/market-prices/ladder"_qs,
                   FakeHttpResponse::json(R"({"marketPriceLadders":[]})"));
    const auto noLadder = vt::await(client->fetchLadderAsync(u"7"_qs));
    EXPECT_TRUE(noLadder.isSuccess);
    EXPECT_TRUE(noLadder.data->isEmpty());

    // the second order of an answer is ignored
    server.enqueue(kGet, u"/orders/2"_qs,
                   FakeHttpResponse::json(R"({"orders":[{"id":"first"},{"id":"second"}]})"));
    EXPECT_EQ(vt::await(client->fetchOrderAsync(u"2"_qs)).data->id, u"first"_qs);

    server.enqueue(
        kPost, u"/orders"_qs,
        FakeHttpResponse::json(
            R"({"title":"Order rejected","details":["price off ladder","stake too small"]})", 400));
    // The content of the order does not matter, since the answer is fixed. The message joins title
    // and details, while the code is the title alone.
    const auto refused = vt::await(client->createOrderAsync(CreateOrderRequest{}));
    EXPECT_EQ(refused.error, u"Order rejected: price off ladder; stake too small"_qs);
    EXPECT_EQ(refused.errorCode, u"Order rejected"_qs);

    // The key "error" belongs to neither known shape, so the text falls back to one that starts
    // with the HTTP status, and no code is set.
    server.enqueue(kPost, u"/orders"_qs, FakeHttpResponse::json(R"({"error":"nope"})", 400));
    const auto otherShape = vt::await(client->createOrderAsync(CreateOrderRequest{}));
    EXPECT_FALSE(otherShape.isSuccess);
    EXPECT_TRUE(otherShape.error->startsWith(u"HTTP 400"_qs)) << otherShape.error->toStdString();
    EXPECT_FALSE(otherShape.errorCode);

    server.enqueue(kGet, u"/markets/m"_qs,
                   FakeHttpResponse::json(R"({"markets":[{"status":"Suspended"}]})"));
    // A market that cannot be read fails the whole answer despite the HTTP success, and no partly
    // filled envelope is handed out.
    const auto unreadable = vt::await(client->fetchMarketEnvelopeAsync(u"m"_qs));
    EXPECT_FALSE(unreadable.isSuccess);
    EXPECT_FALSE(unreadable.data);
}

TEST(BetDexUnwrapTest, FailedAnswersKeepTheirTextAndCode)
{
    // The answer has failed with a code but with no error text at all, which is the case where the
    // unwrapping has to supply its own wording.
    ApiResponse<OrderResponse> failed{false, std::nullopt, std::nullopt, u"E7"_qs};
    const auto one = BetDexRestClient::first(failed, &OrderResponse::orders, u"order"_qs);
    EXPECT_EQ(one.error, u"Request failed"_qs);
    EXPECT_EQ(one.errorCode, u"E7"_qs);
    const auto all = BetDexRestClient::list(failed, &OrderResponse::orders);
    EXPECT_EQ(all.error, u"Request failed"_qs);
    EXPECT_EQ(all.errorCode, u"E7"_qs);

    // An error that is present but empty is passed on as it is; only an absent one is replaced by
    // "Request failed".
    failed.error = QString();
    EXPECT_EQ(BetDexRestClient::first(failed, &OrderResponse::orders, u"order"_qs).error,
              QString());

    // a success without an envelope: no document, an empty list
    const auto empty = ApiResponse<MarketResponse>::successEmpty();
    // The name passed in is used only for this message; the failed answers above were given one
    // too and did not show it.
    EXPECT_EQ(BetDexRestClient::first(empty, &MarketResponse::markets, u"market"_qs).error,
              u"No market in response"_qs);
    const auto none = BetDexRestClient::list(empty, &MarketResponse::markets);
    EXPECT_TRUE(none.isSuccess);
    EXPECT_TRUE(none.data->isEmpty());
}

TEST_F(BetDexRestClientTest, IdsThatAreNoPathSegmentAreRefused)
{
    signIn();
    const qsizetype sent = server.requests().size();
    // "." and ".." are refused because URL handling removes such segments, so the request would
    // reach another path. An empty id would leave the segment out.
    for (const QString& id : {QString(), u"."_qs, u".."_qs, u"a\nb"_qs}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(vt::await(client->cancelOrderAsync(id)).error, u"Invalid order id"_qs);
        EXPECT_EQ(vt::await(client->fetchOrderAsync(id)).error, u"Invalid order id"_qs);
        EXPECT_EQ(vt::await(client->fetchMarketEnvelopeAsync(id)).error, u"Invalid market id"_qs);
        EXPECT_EQ(vt::await(client->fetchWalletAsync(id)).error, u"Invalid wallet id"_qs);
        EXPECT_EQ(vt::await(client->fetchAllPositionsAsync(id)).error, u"Invalid wallet id"_qs);
    }
    // Four ids through five operations make 20 refused calls, and not one of them reached the
    // server.
    EXPECT_EQ(server.requests().size(), sent);

    server.enqueue(kGet, u"/wallets/../x"_qs, fixtureAnswer("wallet.json"));
    server.enqueue(kGet, u"/wallets/..?x"_qs, fixtureAnswer("wallet.json"));
    server.on(kGet, u"/wallets/..%2Fx?y"_qs,
              [](const FakeHttpRequest&) { return fixtureAnswer("wallet.json"); });
    // Unlike a bare "..", this id is accepted, because encoding turns it into one harmless
    // segment: the slash becomes %2F and the question mark %3F, so it neither climbs a level nor
    // starts a query. The result is ignored; only the target sent matters.
    vt::await(client->fetchWalletAsync(u"../x?y"_qs));
    EXPECT_EQ(last().target, QByteArray("/wallets/..%2Fx%3Fy"));
}

} // namespace
