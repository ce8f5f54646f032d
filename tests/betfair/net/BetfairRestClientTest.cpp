/*
 * Runs BetfairRestClient against a fake HTTP server and checks both directions: the exact paths,
 * headers and bodies that go out, and how answers and failures come back as results, session
 * state, log lines and meter rows. A test queues the server's answer first, then awaits the client
 * call, then reads the recorded request. Identity calls and exchange calls reach the same server
 * under different path prefixes, so the recorded path shows which address was chosen. A login with
 * a token sets the session and identity host that later calls use, so tests of the session headers
 * sign in first.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QUrlQuery>

#include "fakes/FakeHttpServer.h"
#include "net/PrintQt.h"
#include "common/TestSupport.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "betfair/net/BetfairHosts.h"
#include "betfair/net/BetfairRestClient.h"
#include "net/AnswerCap.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

// Gives each jurisdiction its own path, so that one server can stand for all identity hosts.
// Jurisdiction 1 becomes /id1/api/, and a request sent to the wrong host shows up as a wrong digit
// in its path.
QString identityPath(BetfairJurisdiction j)
{
    return u"/id"_qs + QString::number(qint32(j)) + u"/api/"_qs;
}

class BetfairRestClientTest : public ::testing::Test {
protected:
    // Ends with a slash: callers append "exchange/" directly, and drop the leading slash of
    // identityPath with mid(1) to avoid a double one.
    QString base() const { return server.baseUrl().toString(); }

    // Builds a client with no session of its own, on the fixture's network manager, clock and
    // meter. Metered requests of several clients therefore land in the same snapshot.
    std::unique_ptr<BetfairRestClient> makeClient(QString key = u"app-key-1"_qs)
    {
        // Kept as a local so that the host lookup below can capture it by value; the lookup is
        // called on later logins, long after this method has returned.
        const QString root = base();
        return std::make_unique<BetfairRestClient>(
            &http, root + u"exchange/"_qs, Logger(u"Vexlane.Betfair.Net.BetfairRestClient"_qs),
            std::move(key), std::chrono::milliseconds{},
            [root](BetfairJurisdiction j) -> QString { return root + identityPath(j).mid(1); },
            clock, meter);
    }

    /// Logs in to Global with a token, so that operations carry it.
    void signIn(const QByteArray& token = "tok-1")
    {
        // The answer has to be queued before the login is awaited. The path is the Global one,
        // matching the jurisdiction passed below.
        server.enqueue(
            u"POST"_qs, identityPath(BetfairJurisdiction::Global) + u"login"_qs,
            FakeHttpResponse::json(R"({"token":")" + token + R"(","status":"SUCCESS"})"));
        // A failed ASSERT leaves just this helper, not the calling test, which then goes on
        // without a session.
        ASSERT_TRUE(test::await(client->loginAsync(u"u"_qs, u"p"_qs, BetfairJurisdiction::Global))
                        .isSuccess);
    }

    // Needs at least one recorded request, since constLast may not be used on an empty list. Call
    // it again after a further request: what it returned earlier does not move on to the new one.
    const FakeHttpRequest& last() const { return server.requests().constLast(); }

    // Captures from Trace upwards, so that the check for leaked tokens also sees the lowest log
    // levels. Declared first, it is in place before the client exists and is removed after the
    // client is gone.
    ScopedLogCapture logs{LogLevel::Trace};
    FakeHttpServer server;
    QNetworkAccessManager http;
    FakeClock clock;
    // Built from the clock, so it must stay declared after it.
    ApiMeter meter{clock};
    // Must stay the last member: makeClient uses the server, network manager, clock and meter
    // declared above, and reverse destruction ends the client before them.
    std::unique_ptr<BetfairRestClient> client = makeClient();
};

// --- identity ---------------------------------------------------------------------------

TEST_F(BetfairRestClientTest, LoginInEveryJurisdictionThenKeepAliveAtTheSameHost)
{
    // Covers the six values 0 to 5. A new client per pass means that no token is left from the
    // pass before, which the check for a missing X-Authentication header relies on.
    for (qint32 n = 0; n <= 5; ++n) {
        const auto j = BetfairJurisdiction(n);
        SCOPED_TRACE(enumNames(j).toString(j).toStdString());
        auto c = makeClient();
        const QString idBase = identityPath(j);
        // Differs per jurisdiction, for instance "token-3", so a token carried over from another
        // pass would fail the comparison.
        const QByteArray token = "token-" + QByteArray::number(n);
        server.enqueue(
            u"POST"_qs, idBase + u"login"_qs,
            FakeHttpResponse::json(R"({"token":")" + token +
                                   R"(","product":"app-key-1","status":"SUCCESS","error":""})"));
        server.enqueue(u"POST"_qs, idBase + u"keepAlive"_qs,
                       FakeHttpResponse::json(R"({"token":"renewed","status":"SUCCESS"})"));

        const auto login = test::await(c->loginAsync(u"jo smith"_qs, u"pw&=+"_qs, j));
        ASSERT_TRUE(login.isSuccess) << login.toString().toStdString();
        EXPECT_EQ(login.data->token, QString::fromLatin1(token));
        EXPECT_EQ(c->sessionToken(), QString::fromLatin1(token));
        // The base is a full address, so the leading slash of the path is cut: the server root
        // followed by "id3/api/" for jurisdiction 3.
        EXPECT_EQ(c->identityBase(), base() + idBase.mid(1));

        const FakeHttpRequest& sent = last();
        EXPECT_EQ(sent.method, u"POST"_qs);
        EXPECT_EQ(sent.path, idBase + u"login"_qs);
        // In the form body a blank becomes a plus, so a real plus has to be escaped: "pw&=+" turns
        // into "pw%26%3D%2B". Unescaped, the & would end the password field early.
        EXPECT_EQ(sent.body, "username=jo+smith&password=pw%26%3D%2B");
        EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(sent.header("Accept"), "application/json");
        EXPECT_EQ(sent.header("X-Application"), "app-key-1");
        // A first login has no token to send, so the header has to be absent rather than empty.
        EXPECT_FALSE(sent.hasHeader("X-Authentication"));

        // The call takes no jurisdiction. That it reaches the same path as the login shows that
        // the client remembers the identity host.
        const auto alive = test::await(c->keepAliveAsync());
        ASSERT_TRUE(alive.isSuccess);
        EXPECT_EQ(last().path, idBase + u"keepAlive"_qs);
        EXPECT_TRUE(last().body.isEmpty());
        // The request still carries the token from the login. The "renewed" one arrives with this
        // answer and replaces it afterwards.
        EXPECT_EQ(last().header("X-Authentication"), token);
        EXPECT_EQ(last().header("X-Application"), "app-key-1");
        EXPECT_EQ(c->sessionToken(), u"renewed"_qs);
    }
    // Identity requests are not metered.
    EXPECT_TRUE(meter.snapshot().rest.empty());
}

TEST_F(BetfairRestClientTest, BetfairHostsGiveTheGlobalHostForUnknownJurisdictions)
{
    // Numbers outside 0 to 5, on either side, fall back to the host of number 0 instead of
    // failing.
    EXPECT_EQ(BetfairHosts::identity(0), u"https://identitysso.betfair.com/api/"_qs);
    EXPECT_EQ(BetfairHosts::identity(7), BetfairHosts::identity(0));
    EXPECT_EQ(BetfairHosts::identity(-1), BetfairHosts::identity(0));
    QStringList hosts;
    for (qint32 n = 0; n <= 5; ++n)
        hosts << BetfairHosts::identity(n);
    // The size stays 6 only if no two jurisdictions share a host.
    hosts.removeDuplicates();
    EXPECT_EQ(hosts.size(), 6);
    for (const QString& h : hosts)
        EXPECT_TRUE(h.startsWith(u"https://"_qs) && h.endsWith(u"/api/"_qs)) << h.toStdString();
    EXPECT_TRUE(BetfairHosts::exchangeBase().startsWith(u"https://"_qs));
    EXPECT_TRUE(BetfairHosts::exchangeBase().endsWith(u"/exchange/"_qs));

    // The client starts at the Global identity host: a keep-alive before any login goes there.
    server.enqueue(u"POST"_qs, identityPath(BetfairJurisdiction::Global) + u"keepAlive"_qs,
                   FakeHttpResponse::json(R"({"status":"SUCCESS"})"));
    EXPECT_TRUE(test::await(client->keepAliveAsync()).isSuccess);
    EXPECT_FALSE(last().hasHeader("X-Authentication"));
    // A keep-alive that succeeds but brings no token does not create a session.
    EXPECT_FALSE(client->sessionToken().has_value());
}

struct FormCase {
    const char* name;
    QString value;
    QString encoded; // Python: urllib.parse.quote_plus(value, safe='~')
};

TEST_F(BetfairRestClientTest, FormEncodingKeepsEveryCharacter)
{
    // Characters outside ASCII are escaped per UTF-8 byte, so é gives two escapes and the emoji
    // four. A percent sign is escaped too: "%41" becomes "%2541", as it would otherwise arrive as
    // the letter A.
    const FormCase cases[] = {
        {"Blank", u"john smith"_qs, u"john+smith"_qs},
        {"AmpersandEquals", u"a&b=c"_qs, u"a%26b%3Dc"_qs},
        {"Plus", u"p+q"_qs, u"p%2Bq"_qs},
        {"Accent", u"é"_qs, u"%C3%A9"_qs},
        {"Emoji", u"😀"_qs, u"%F0%9F%98%80"_qs},
        {"Unreserved", u"A-z_0.9~"_qs, u"A-z_0.9~"_qs},
        {"Percent", u"%41"_qs, u"%2541"_qs},
        {"QuotesSlash", u"\"x\" /?"_qs, u"%22x%22+%2F%3F"_qs},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(betfairFormEncode(c.value), c.encoded);
    }

    // A password made of all of them arrives whole, and the user name is not trimmed.
    QString password;
    // Joins the values into one password, so separators, escapes and multi-byte characters stand
    // next to each other in a single field.
    for (const FormCase& c : cases)
        password += c.value;
    server.enqueue(u"POST"_qs, identityPath(BetfairJurisdiction::Global) + u"login"_qs,
                   FakeHttpResponse::json(R"({"token":"t","status":"SUCCESS"})"));
    ASSERT_TRUE(test::await(client->loginAsync(u" me "_qs, password, BetfairJurisdiction::Global))
                    .isSuccess);
    // QUrlQuery does not read a plus as a blank, so pluses are turned into blanks before parsing.
    // That loses nothing, because a plus typed by the user is sent as %2B.
    const QUrlQuery form(QString::fromUtf8(last().body).replace(u'+', u' '));
    // FullyDecoded is needed to undo all escapes; the default form of queryItemValue would leave
    // some of them in the text.
    EXPECT_EQ(form.queryItemValue(u"username"_qs, QUrl::FullyDecoded), u" me "_qs);
    EXPECT_EQ(form.queryItemValue(u"password"_qs, QUrl::FullyDecoded), password);
}

// The login posts past the REST base, under the same address rule: plain http to another
// host is refused before anything is sent, as every request is.
TEST_F(BetfairRestClientTest, ALoginToAPlainHttpHostIsRefusedBeforeSending)
{
    BetfairRestClient plain(
        &http, base() + u"exchange/"_qs, Logger(u"Vexlane.Betfair.Net.BetfairRestClient"_qs),
        u"app-key-1"_qs, std::chrono::milliseconds{},
        [](BetfairJurisdiction) { return u"http://identity.example.com/api/"_qs; }, clock, meter);
    // A refused address is thrown, not returned as a failed result like a refused login. The try
    // block is used instead of EXPECT_THROW so that the message can be compared, and ADD_FAILURE
    // covers the case that nothing is thrown.
    try {
        test::await(plain.loginAsync(u"u"_qs, u"p"_qs, BetfairJurisdiction::Global));
        ADD_FAILURE() << "sent";
    } catch (const InvalidOperationException& e) {
        // The message names scheme and host but leaves out the path, although the lookup returned
        // an address ending in /api/.
        EXPECT_EQ(e.message(),
                  u"Only https addresses may be requested, not http://identity.example.com"_qs);
    }
    EXPECT_TRUE(server.requests().isEmpty());
    // Both an absent token and an empty one count as no session here.
    EXPECT_FALSE(plain.sessionToken().has_value() && !plain.sessionToken()->isEmpty());
}

// One failing login answer and what the caller and the log must show for it.
struct IdentityCase {
    const char* name;
    FakeHttpResponse answer;
    QString error; // exact, or a prefix when `prefix`
    bool prefix;
    // Absent and empty differ. No value means that the failure did not come from a readable
    // identity answer, such as an HTTP status or a parse error; an empty string means that the
    // answer was read but its status was empty.
    std::optional<QString> code;
    // Left empty when the case must log nothing at that level, as for a body of null.
    QString logLine; // the one line at Warn or above (prefix)
};

TEST_F(BetfairRestClientTest, IdentityFailuresKeepTheHeldSession)
{
    // The address for jurisdiction 0. It is the first one tried in each case, and the first log
    // line is the one compared with it.
    const QString url = base() + u"id0/api/login"_qs;
    // A non-empty error counts even beside SUCCESS and a token; without one the status is the
    // reason, and "FAIL" stands in when both are missing. In the masked case the text is cut to
    // 500 characters before masking: token="S3KR1T" and its blank take 15, leaving 485 letters e,
    // and the mask then shortens the result to 497. The too-large body holds kMaxBytes letters
    // plus its JSON frame, so it is just over the cap.
    const IdentityCase cases[] = {
        {"Refused",
         FakeHttpResponse::json(R"({"status":"FAIL","error":"INVALID_USERNAME_OR_PASSWORD"})"),
         u"INVALID_USERNAME_OR_PASSWORD"_qs, false, u"INVALID_USERNAME_OR_PASSWORD"_qs,
         u"Betfair identity refused on "_qs + url + u": INVALID_USERNAME_OR_PASSWORD"_qs},
        {"SuccessWithError",
         FakeHttpResponse::json(
             R"({"token":"x","status":"SUCCESS","error":"STRONG_AUTH_CODE_REQUIRED"})"),
         u"STRONG_AUTH_CODE_REQUIRED"_qs, false, u"STRONG_AUTH_CODE_REQUIRED"_qs,
         u"Betfair identity refused on "_qs},
        {"StatusOnly", FakeHttpResponse::json(R"({"status":"INVALID_USERNAME_OR_PASSWORD"})"),
         u"INVALID_USERNAME_OR_PASSWORD"_qs, false, u"INVALID_USERNAME_OR_PASSWORD"_qs,
         u"Betfair identity refused on "_qs},
        {"NeitherErrorNorStatus", FakeHttpResponse::json(R"({"token":"x"})"), u"FAIL"_qs, false,
         u"FAIL"_qs, u"Betfair identity refused on "_qs},
        {"EmptyStatus", FakeHttpResponse::json(R"({"status":""})"), QString(), false, QString(),
         u"Betfair identity refused on "_qs},
        {"Unauthorized", FakeHttpResponse::json(R"({"token":"x","status":"SUCCESS"})", 401),
         u"HTTP 401 Unauthorized"_qs, false, std::nullopt,
         u"Betfair identity HTTP 401 on "_qs + url},
        {"Unavailable", FakeHttpResponse::text("down", 503), u"HTTP 503 ServiceUnavailable"_qs,
         false, std::nullopt, u"Betfair identity HTTP 503 on "_qs},
        {"NullBody", FakeHttpResponse::json("null"), u"Empty JSON"_qs, false, std::nullopt, {}},
        {"EmptyBody", FakeHttpResponse::json(""), u"JSON parse error: "_qs, true, std::nullopt,
         u"Betfair identity answer on "_qs + url + u" is not JSON"_qs},
        {"Html", FakeHttpResponse::text("<html>busy</html>"), u"JSON parse error: "_qs, true,
         std::nullopt, u"Betfair identity answer on "_qs},
        {"WrongKind", FakeHttpResponse::json(R"({"status":42})"), u"JSON parse error: "_qs, true,
         std::nullopt, u"Betfair identity answer on "_qs},
        {"RefusalCutAndMasked",
         FakeHttpResponse::json(R"({"status":"FAIL","error":"token=\"S3KR1T\" )" +
                                QByteArray(1000, 'e') + R"("})"),
         uR"(token="***" )"_qs + QString(485, u'e'), false, uR"(token="***" )"_qs + QString(485, u'e'),
         u"Betfair identity refused on "_qs + url + uR"(: token="***" eee)"_qs},
        {"TooLarge",
         FakeHttpResponse::json(R"({"status":")" + QByteArray(AnswerCap::kMaxBytes, 'x') + R"("})"),
         u"Answer too large on POST /id"_qs, true, std::nullopt, u"Betfair identity answer on "_qs + url + u" is too large"_qs},
        {"Dropped", FakeHttpResponse::drop(), u"Network error: "_qs, true, std::nullopt,
         u"Betfair identity network error on "_qs + url},
    };
    // Opens the Global session that all the failures below must leave as it is. The word "held" is
    // also what the log lines are searched for.
    signIn("held");
    const QString heldBase = client->identityBase();
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the capture, so that the line count below belongs to this case alone.
        logs.sink().clear();
        // A failed login to any jurisdiction switches neither token nor identity host.
        // (A dropped connection may be retried once by the HTTP layer: answer every try.)
        for (qint32 n = 0; n <= 5; ++n) {
            // The handler refers to the case instead of copying it, so it may be called only while
            // the cases array is alive.
            server.on(u"POST"_qs, identityPath(BetfairJurisdiction(n)) + u"login"_qs,
                      [&c](const FakeHttpRequest&) { return c.answer; });
        }
        for (qint32 n = 0; n <= 5; ++n) {
            const auto j = BetfairJurisdiction(n);
            const auto result = test::await(client->loginAsync(u"u"_qs, u"p"_qs, j));
            EXPECT_FALSE(result.isSuccess);
            EXPECT_FALSE(result.data.has_value());
            // Parse and network errors end in text from the parser or the network layer, so for
            // those only the start is compared.
            if (c.prefix)
                EXPECT_TRUE(result.error->startsWith(c.error)) << result.error->toStdString();
            else
                EXPECT_EQ(result.error, c.error);
            EXPECT_EQ(result.errorCode, c.code);
        }
        // Checked after six failed logins, five of them for another jurisdiction than the held
        // one, so a half-done switch of token or host would show.
        EXPECT_EQ(client->sessionToken(), u"held"_qs);
        EXPECT_EQ(client->identityBase(), heldBase);

        const QStringList lines = logs->messages(LogLevel::Warn);
        if (c.logLine.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        } else {
            // One warning per jurisdiction makes six. The ASSERT also guards the access to the
            // first line.
            ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
            EXPECT_TRUE(lines[0].startsWith(c.logLine)) << lines[0].toStdString();
        }
        // Looks through the captured lines of all levels, because the session token must not be
        // logged even as a trace.
        for (const QString& line : logs->messages())
            EXPECT_FALSE(line.contains(u"held"_qs));
    }
}

// Checks that a success answer is not enough to change the session: a token has to come with it.
TEST_F(BetfairRestClientTest, SuccessWithoutTokenStoresNothing)
{
    server.enqueue(u"POST"_qs, u"/id1/api/login"_qs,
                   FakeHttpResponse::json(R"({"status":"SUCCESS","token":""})"));
    const auto result =
        test::await(client->loginAsync(u"u"_qs, u"p"_qs, BetfairJurisdiction::Australia));
    EXPECT_TRUE(result.isSuccess);
    EXPECT_FALSE(client->sessionToken().has_value());
    // The login went to Australia at id1, yet the base is still id0. The host moves together with
    // the token, so without a token neither changes.
    EXPECT_EQ(client->identityBase(), base() + u"id0/api/"_qs);

    signIn("held");
    // A success without a token and a refusal are handled alike: the old token stays, and later
    // calls go on sending it.
    for (const QByteArray& answer : {QByteArray(R"({"status":"SUCCESS"})"),
                                     QByteArray(R"({"status":"FAIL","error":"NO_SESSION"})")}) {
        server.enqueue(u"POST"_qs, u"/id0/api/keepAlive"_qs, FakeHttpResponse::json(answer));
        test::await(client->keepAliveAsync());
        EXPECT_EQ(client->sessionToken(), u"held"_qs);
    }
}

TEST_F(BetfairRestClientTest, IdentityTimeOutAndCancellation)
{
    FakeHttpResponse slow = FakeHttpResponse::json(R"({"token":"late","status":"SUCCESS"})");
    // Longer than the 30000 ms by which the clock is moved below, so the answer is not due before
    // the time limit.
    slow.delayMs = 60000;
    server.enqueue(u"POST"_qs, u"/id0/api/login"_qs, slow);
    auto task = client->loginAsync(u"u"_qs, u"p"_qs, BetfairJurisdiction::Global);
    // The clock may move only once the request has reached the server; otherwise the time-out
    // would not be tested on a request under way.
    ASSERT_TRUE(server.waitForRequests(1));
    clock.advance(30000);
    const auto result = test::await(std::move(task));
    // A time-out comes back as a failed result without a code, whereas a cancellation by the
    // caller is thrown, as the end of this test shows.
    EXPECT_EQ(result.error, u"Request timed out"_qs);
    EXPECT_FALSE(result.errorCode.has_value());
    EXPECT_TRUE(
        logs->contains(u"Betfair identity timed out on "_qs + base() + u"id0/api/login"_qs));
    EXPECT_FALSE(client->sessionToken().has_value());

    server.enqueue(u"POST"_qs, u"/id0/api/keepAlive"_qs, slow);
    CancellationSource cancel;
    auto alive = client->keepAliveAsync(cancel.token());
    // The count runs from the start of the test: the login was the first request and this
    // keep-alive is the second.
    ASSERT_TRUE(server.waitForRequests(2));
    cancel.cancel();
    EXPECT_THROW(test::await(std::move(alive)), OperationCanceledException);
}

// --- operations -------------------------------------------------------------------------

TEST_F(BetfairRestClientTest, OperationsPostTheirBodiesWithTheSessionHeaders)
{
    signIn("tok-1");
    using Call = std::function<bool(BetfairRestClient&)>;
    // One operation with its address, a minimal good answer and the exact body it must send.
    struct OperationCase {
        const char* path;
        QByteArray answer;
        QByteArray body;
        // The operations return results of different types. Reducing each to its isSuccess lets
        // one loop run them all.
        Call call;
    };
    // The calls below refer to this filter rather than copying it, so it has to outlive the array.
    MarketFilter filter;
    filter.eventTypeIds = QStringList{u"7"_qs};
    // The bodies show which members are written. Values not given are left out, so an empty filter
    // is {} and a catalogue request without a sort has no "sort". Empty lists and plain numbers
    // are kept: "instructions":[] and "fromRecord":0 both appear.
    const OperationCase cases[] = {
        {"betting/rest/v1.0/listEventTypes/", "[]", R"({"filter":{"eventTypeIds":["7"]}})",
         [&](BetfairRestClient& c) {
             return test::await(c.listEventTypesAsync(filter)).isSuccess;
         }},
        {"betting/rest/v1.0/listCompetitions/", "[]", R"({"filter":{"eventTypeIds":["7"]}})",
         [&](BetfairRestClient& c) {
             return test::await(c.listCompetitionsAsync(filter)).isSuccess;
         }},
        {"betting/rest/v1.0/listCountries/", "[]", R"({"filter":{"eventTypeIds":["7"]}})",
         [&](BetfairRestClient& c) { return test::await(c.listCountriesAsync(filter)).isSuccess; }},
        {"betting/rest/v1.0/listEvents/", "[]", R"({"filter":{}})",
         [&](BetfairRestClient& c) { return test::await(c.listEventsAsync({})).isSuccess; }},
        {"betting/rest/v1.0/listMarketCatalogue/", "[]",
         R"({"filter":{"eventTypeIds":["7"]},"marketProjection":["EVENT"],"maxResults":5})",
         [&](BetfairRestClient& c) {
             return test::await(c.listMarketCatalogueAsync(filter, {u"EVENT"_qs}, std::nullopt, 5))
                 .isSuccess;
         }},
        {"betting/rest/v1.0/listMarketBook/", "[]",
         R"({"marketIds":["1.2"],"orderProjection":"ALL"})",
         [&](BetfairRestClient& c) {
             return test::await(c.listMarketBookAsync({u"1.2"_qs}, std::nullopt, u"ALL"_qs))
                 .isSuccess;
         }},
        {"betting/rest/v1.0/listMarketProfitAndLoss/", "[]",
         R"({"marketIds":["1.2"],"includeSettledBets":false,"netOfCommission":true})",
         [&](BetfairRestClient& c) {
             return test::await(c.listMarketProfitAndLossAsync({{u"1.2"_qs}, false, true}))
                 .isSuccess;
         }},
        {"betting/rest/v1.0/placeOrders/", R"({"status":"SUCCESS"})",
         R"({"marketId":"1.2","instructions":[]})",
         [&](BetfairRestClient& c) {
             return test::await(c.placeOrdersAsync({u"1.2"_qs, {}, std::nullopt})).isSuccess;
         }},
        {"betting/rest/v1.0/cancelOrders/", R"({"status":"SUCCESS"})",
         R"({"marketId":"1.2","instructions":[{"betId":"9"}]})",
         [&](BetfairRestClient& c) {
             return test::await(c.cancelOrdersAsync({u"1.2"_qs, {{u"9"_qs, std::nullopt}}}))
                 .isSuccess;
         }},
        {"betting/rest/v1.0/listCurrentOrders/", R"({"moreAvailable":false})",
         R"({"fromRecord":0,"recordCount":0})",
         [&](BetfairRestClient& c) { return test::await(c.listCurrentOrdersAsync({})).isSuccess; }},
        {"betting/rest/v1.0/listClearedOrders/", R"({"moreAvailable":false})",
         R"({"betStatus":"SETTLED","includeItemDescription":false,"fromRecord":0,"recordCount":0})",
         [&](BetfairRestClient& c) {
             ListClearedOrdersRequest request;
             request.betStatus = u"SETTLED"_qs;
             return test::await(c.listClearedOrdersAsync(request)).isSuccess;
         }},
        {"account/rest/v1.0/getAccountFunds/", R"({"availableToBetBalance":1})", "{}",
         [&](BetfairRestClient& c) { return test::await(c.getAccountFundsAsync()).isSuccess; }},
        {"account/rest/v1.0/getAccountDetails/", R"({"currencyCode":"EUR"})", "{}",
         [&](BetfairRestClient& c) { return test::await(c.getAccountDetailsAsync()).isSuccess; }},
        {"account/rest/v1.0/listCurrencyRates/", R"([{"currencyCode":"EUR","rate":1.16}])",
         R"({"fromCurrency":"GBP"})",
         [&](BetfairRestClient& c) {
             return test::await(c.listCurrencyRatesAsync(u"GBP"_qs)).isSuccess;
         }},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = u"/exchange/"_qs + QLatin1StringView(c.path);
        server.enqueue(u"POST"_qs, path, FakeHttpResponse::json(c.answer));
        EXPECT_TRUE(c.call(*client));
        const FakeHttpRequest& sent = last();
        EXPECT_EQ(sent.method, u"POST"_qs);
        EXPECT_EQ(sent.path, path);
        // Compared byte for byte, so the order of members and the absence of blanks count as well.
        // Moving a field in a request's JSON mapping breaks this.
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.header("Accept"), "application/json");
        // Operations send JSON, unlike the identity calls, which send a form.
        EXPECT_EQ(sent.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(sent.header("X-Application"), "app-key-1");
        EXPECT_EQ(sent.header("X-Authentication"), "tok-1");
    }
}

TEST_F(BetfairRestClientTest, AnswersAreReadIntoTheirRecords)
{
    signIn();
    // Amounts may come as a JSON string or as a number. Both are read as decimals that keep their
    // digits, so "12.50" does not become 12.5.
    server.enqueue(u"POST"_qs, u"/exchange/account/rest/v1.0/getAccountFunds/"_qs,
                   FakeHttpResponse::json(
                       R"({"availableToBetBalance":"12.50","exposure":-3.25,"pointsBalance":7})"));
    const auto funds = test::await(client->getAccountFundsAsync());
    ASSERT_TRUE(funds.isSuccess);
    EXPECT_EQ(funds.data->availableToBetBalance.toString(), u"12.50"_qs);
    EXPECT_EQ(funds.data->exposure.toString(), u"-3.25"_qs);
    EXPECT_EQ(funds.data->pointsBalance, 7);

    // A missing member would be accepted, but a null pointsBalance makes the whole answer fail.
    // The caller gets an error, not a record with a zero in it.
    server.enqueue(u"POST"_qs, u"/exchange/account/rest/v1.0/getAccountFunds/"_qs,
                   FakeHttpResponse::json(R"({"pointsBalance":null})"));
    const auto broken = test::await(client->getAccountFundsAsync());
    EXPECT_FALSE(broken.isSuccess);
    EXPECT_TRUE(broken.error->startsWith(u"JSON parse error: "_qs));

    // The login made by signIn adds no row, so the first row comes from the funds requests.
    const auto rows = meter.snapshot().rest;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().source, u"BetfairRestClient"_qs);
}

TEST_F(BetfairRestClientTest, WithoutSessionOnlyTheApplicationKeyIsSent)
{
    // Built with a null key and never logged in. The request is still sent, and it is the server's
    // answer that reports the missing session.
    auto keyless = makeClient(QString());
    server.enqueue(u"POST"_qs, u"/exchange/account/rest/v1.0/getAccountDetails/"_qs,
                   FakeHttpResponse::json(
                       R"({"detail":{"AccountAPINGException":{"errorCode":"NO_SESSION"}}})", 400));
    const auto result = test::await(keyless->getAccountDetailsAsync());
    EXPECT_EQ(result.errorCode, u"NO_SESSION"_qs);
    EXPECT_EQ(last().header("X-Application"), "");
    EXPECT_FALSE(last().hasHeader("X-Authentication"));
}

// An HTTP error answer with the text and code that the caller must get from it.
struct EnvelopeCase {
    const char* name;
    int status;
    QByteArray body;
    QString error;
    std::optional<QString> code;
};

TEST_F(BetfairRestClientTest, ErrorEnvelopes)
{
    // The code comes from APINGException first, then from AccountAPINGException, then from
    // faultstring. If the first is present with an empty code, the second is skipped: that row
    // gives DSC-0008, not A. Details are added after a colon unless blank, and member names match
    // in any letter case. A body without a usable code gives the HTTP status and the body text,
    // with no code.
    const EnvelopeCase cases[] = {
        {"CodeAndDetails", 400,
         R"({"faultcode":"Client","faultstring":"ANGX-0003","detail":{"APINGException":)"
         R"({"errorCode":"TOO_MUCH_DATA","errorDetails":"max 1000","requestUUID":"u1"},)"
         R"("exceptionname":"APINGException"}})",
         u"TOO_MUCH_DATA: max 1000"_qs, u"TOO_MUCH_DATA"_qs},
        {"BlankDetails", 400,
         R"({"detail":{"APINGException":{"errorCode":"INVALID_SESSION_INFORMATION","errorDetails":"  "}}})",
         u"INVALID_SESSION_INFORMATION"_qs, u"INVALID_SESSION_INFORMATION"_qs},
        {"AccountOnly", 400,
         R"({"detail":{"AccountAPINGException":{"errorCode":"INVALID_APP_KEY","errorDetails":"k"}}})",
         u"INVALID_APP_KEY: k"_qs, u"INVALID_APP_KEY"_qs},
        {"BothPresent", 400,
         R"({"detail":{"AccountAPINGException":{"errorCode":"A"},"APINGException":{"errorCode":"B"}}})",
         u"B"_qs, u"B"_qs},
        {"BettingWithoutCodeFallsBackToFault", 400,
         R"({"faultstring":"DSC-0008","detail":{"APINGException":{"errorCode":""},)"
         R"("AccountAPINGException":{"errorCode":"A"}}})",
         u"DSC-0008"_qs, u"DSC-0008"_qs},
        {"FaultOnly", 500, R"({"faultstring":"DSC-0018"})", u"DSC-0018"_qs, u"DSC-0018"_qs},
        {"CaseOfNames", 400, R"({"Detail":{"apingexception":{"ErrorCode":"X"}}})", u"X"_qs,
         u"X"_qs},
        {"Unauthorized", 401, R"({"faultstring":"NO_APP_KEY"})", u"NO_APP_KEY"_qs,
         u"NO_APP_KEY"_qs},
        {"BlankBody", 503, "  ", u"HTTP 503 ServiceUnavailable. No body"_qs, std::nullopt},
        {"Html", 502, "<html>bad</html>", u"HTTP 502 BadGateway. <html>bad</html>"_qs,
         std::nullopt},
        {"Array", 400, "[1]", u"HTTP 400 BadRequest. [1]"_qs, std::nullopt},
        {"Null", 400, "null", u"HTTP 400 BadRequest. null"_qs, std::nullopt},
        {"NothingUsable", 400, R"({"detail":{}})", u"HTTP 400 BadRequest. {\"detail\":{}}"_qs,
         std::nullopt},
    };
    signIn();
    const QString path = u"/exchange/betting/rest/v1.0/listMarketBook/"_qs;
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The login and the earlier rows have already been recorded, so the request count is
        // compared with this starting value.
        const qsizetype before = server.requests().size();
        server.enqueue(u"POST"_qs, path, FakeHttpResponse::json(c.body, c.status));
        const auto result = test::await(client->listMarketBookAsync({u"1.1"_qs}, {}, {}));
        EXPECT_FALSE(result.isSuccess);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.errorCode, c.code);
        EXPECT_EQ(server.requests().size(), before + 1); // no renewal, no second attempt
    }
}

} // namespace
