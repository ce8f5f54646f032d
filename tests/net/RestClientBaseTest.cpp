/*
 * Exercises RestClientBase through a small derived client that talks to a fake HTTP server, with a
 * fake clock for time-outs. A typical test queues an answer, awaits one call, then compares three
 * records of it: the returned ApiResponse, the row the meter keeps under method and path, and the
 * captured log lines. Answer mapping and oversized answers run as parameter tables; renewal,
 * cancellation, closing, destruction, request building and URL joining have tests of their own.
 * Calls that must be interrupted are started in the background, and the test waits until the
 * server has seen the request before it moves the clock, cancels, closes or destroys the client.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include "fakes/FakeHttpServer.h"
#include "fakes/RefusedPort.h"
#include "PrintQt.h"
#include "base/Decimal.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "net/AnswerCap.h"
#include "net/RestClientBase.h"

using namespace vexlane;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

// The payload type used both as answer and as request body. Its defaulted equality lets a test
// compare a whole ApiResponse<Quote> in one expectation, data included.
struct Quote {
    QString id;
    Decimal price;
    bool operator==(const Quote&) const = default;
};

// A member that is absent from the answer is no error: RequestCarriesUrlHeadersAndBody gets
// {"id":"ok"} without a price and still expects success. A member whose value does not fit, such
// as "price":"cheap", is a parse error.
void readJson(const JsonIn& in, Quote& q)
{
    in.read("id", q.id);
    in.read("price", q.price);
}

// The order of the writes is the order on the wire, and RequestCarriesUrlHeadersAndBody compares
// the body byte for byte: {"id":"q1","price":2.50}. Swapping the two lines breaks that test.
void writeJson(JsonOut& out, const Quote& q)
{
    out.write("id", q.id);
    out.write("price", q.price);
}

// Makes the protected sending call public and replaces the authentication hooks with counters and
// a plain token, so a test can tell from the outside which hooks ran and which token a request
// carried.
class TestRestClient final : public RestClientBase {
public:
    // A zero time-out, the default here, selects the base class's own 30 seconds;
    // TimeOutIsNotCancellation checks this, and that a negative value does the same.
    TestRestClient(QNetworkAccessManager* http, QString base, Clock& clock, ApiMeter& meter,
                   std::chrono::milliseconds timeout = {})
        : RestClientBase(http, std::move(base), Logger(u"Vexlane.Net.TestRestClient"_qs),
                         u"TestRestClient"_qs, timeout, clock, meter)
    {
    }

    using RestClientBase::sendAsync;

    // The shortest call the tests need: GET quote with no body, no query and no extra headers.
    // With auth set, the authentication hooks below take part; allowEmpty decides whether a blank
    // body is a success without data or a parse error.
    QCoro::Task<ApiResponse<Quote>> getQuoteAsync(bool auth = false, CancellationToken cancel = {},
                                                  bool allowEmpty = false)
    {
        return sendAsync<Quote>(HttpMethod::Get, u"quote"_qs, NoBody{}, {}, auth, {},
                                std::move(cancel), allowEmpty);
    }

    // Sent as it stands by applyAuth, so a test can put a line break in it to see the header
    // refused, or look for tok-1 and tok-2 to tell the request before a renewal from the one
    // after.
    QByteArray token = "tok-1";
    int prepares = 0;
    int renewals = 0;
    // What renewAuthAsync reports. False makes the call end with the first 401; true lets it be
    // repeated.
    bool renewOk = true;
    // Stands in for an exchange's own error parser when set. Left empty, parseError falls back to
    // the base class, which gives the plain "HTTP <status>" texts that the answer table expects.
    std::function<RestErrorInfo(const QString&, int)> errorReader;

protected:
    // Reads the token at the time of the call, so the repeat after a renewal carries the new value
    // and not the one the first request had.
    void applyAuth(QNetworkRequest& request) override
    {
        request.setRawHeader("X-Authentication", token);
    }
    RestErrorInfo parseError(const QString& body, int status) const override
    {
        return errorReader ? errorReader(body, status) : RestClientBase::parseError(body, status);
    }
    QCoro::Task<void> prepareAuthAsync(CancellationToken) override
    {
        ++prepares;
        co_return;
    }
    // The token changes even when renewOk is false. That does not show in the refused case,
    // because no second request follows it.
    QCoro::Task<bool> renewAuthAsync(CancellationToken) override
    {
        ++renewals;
        token = "tok-2";
        co_return renewOk;
    }
    JsonOptions typeInfo() const override { return JsonOptions{.component = "Test"}; }
};

// Runs a started task to its end in the background, so that a test can move the fake clock
// while the call is in flight.
template <typename T> QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T>* out)
{
    // The task is a by-value parameter and so lives in this coroutine's frame while it is awaited.
    // The optional behind out belongs to the test and has to outlive the call; it stays empty
    // until the call has ended, which is what the tests poll.
    T value = co_await std::move(task);
    *out = std::move(value);
}

// The error a task ends with (test::await does not hand exceptions on).
template <typename T>
QCoro::Task<void> storeError(QCoro::Task<T> task, std::exception_ptr* error, bool* done)
{
    // Both ways out of the block reach the line that sets done, so done with a null error means
    // the task ended normally, and done with an error means it threw.
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

// True only if the task ends by throwing E or a type derived from it. Not ending within the wait,
// ending normally and throwing something else all give false, so a failed expectation does not say
// which of these happened.
template <typename E, typename T> bool failsWith(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<void> runner = storeError(std::move(task), &error, &done);
    if (!test::spinUntil([&] { return done; }) || !error)
        return false;
    // An exception_ptr does not reveal its type, so it is thrown again here and sorted by the
    // catch clauses.
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Member order matters. The client is built from the server's address, the clock and the meter, so
// it is declared after them, and being last it is also destroyed first, while all it refers to
// still exists. gtest builds a new fixture for each test, so counters and captured lines start
// empty.
class RestClientTest : public testing::Test {
protected:
    QString base() const { return server.baseUrl().toString(); }
    // Finds the meter row by its name, which is method and path, as in "GET quote". Returns null
    // when no such call was counted.
    const RestStatRow* row(QStringView name) const
    {
        // Static so that the returned pointer stays valid after the return. The next call to row()
        // overwrites the vector, so a pointer from an earlier call must not be used after it.
        static std::vector<RestStatRow> rows;
        rows = meter.snapshot().rest;
        for (const RestStatRow& r : rows)
            if (r.name == name)
                return &r;
        return nullptr;
    }
    QStringList lines(LogLevel atLeast = LogLevel::Trace) const { return logs->messages(atLeast); }

    // Captures from Trace upwards, so the tests that expect no lines at all cover every level and
    // not just warnings.
    ScopedLogCapture logs{LogLevel::Trace};
    FakeHttpServer server;
    QNetworkAccessManager http;
    FakeClock clock;
    ApiMeter meter{clock};
    TestRestClient client{&http, base(), clock, meter};
};

// ---- failure texts ----

struct AnswerCase {
    const char* name;
    int status;
    QByteArray body;
    // Passed on to the call. It covers empty and blank bodies only: the NullBodyAllowed row shows
    // that a JSON null still fails with "Empty JSON".
    bool allowEmpty;
    bool success;
    QString error; // exact, or a prefix when `prefix`
    bool prefix;
    // Selects the meter counter that must be 1. Ok expects both error counters at 0, which also
    // holds for a JSON null: the call fails for the caller, yet the meter counts no error.
    RestOutcome outcome;
    LogLevel level; // level of the one line at Warn or above (Off: none)
    QString line;   // that line, exact or prefix as `error`
};

// 900 letters that run through the alphabet, longer than the 500 characters an error shows. Its
// row puts blanks in front and still expects the text to start at the first letter and run for
// 500, so the body is trimmed before it is cut.
QString longBody()
{
    QString s;
    for (int i = 0; i < 900; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}

// An error answer whose `body` is shown as `shown`: its failure text and its Error line.
AnswerCase errorBody(const char* name, QByteArray body, const QString& shown)
{
    // The same shown text goes into the failure text and the log line, so a row built here fails
    // if a secret is masked in one place and not in the other.
    return {name,
            400,
            std::move(body),
            false,
            false,
            u"HTTP 400 BadRequest. "_qs + shown,
            false,
            RestOutcome::HttpError,
            LogLevel::Error,
            u"HTTP 400 on GET quote. Body: "_qs + shown};
}

// The last rows depend on the 500-character cut. In the password row, 11 characters of opening,
// 470 of x and 14 up to the value's opening quote make 495, so five letters of the secret fall
// inside the cut, and the mask adds the closing quote that was lost. In the token row, 490 and 7
// make 497, so three letters remain to be masked. A status without a known name shows its number
// twice, as in "HTTP 418 418."
const AnswerCase kAnswerCases[] = {
    {"NullBody", 200, "null", false, false, u"Empty JSON"_qs, false, RestOutcome::Ok,
     LogLevel::Warn, u"Empty JSON on GET quote"_qs},
    {"EmptyBodyAllowed", 200, "", true, true, {}, false, RestOutcome::Ok, LogLevel::Off, {}},
    {"BlankBodyAllowed",
     200,
     " \r\n\t ",
     true,
     true,
     {},
     false,
     RestOutcome::Ok,
     LogLevel::Off,
     {}},
    {"NullBodyAllowed", 200, "null", true, false, u"Empty JSON"_qs, false, RestOutcome::Ok,
     LogLevel::Warn, u"Empty JSON on GET quote"_qs},
    {"EmptyBodyNotAllowed", 200, "", false, false, u"JSON parse error: "_qs, true,
     RestOutcome::ParseError, LogLevel::Error, u"JSON parse error on GET quote"_qs},
    {"MalformedJson", 200, R"({"id":)", false, false, u"JSON parse error: "_qs, true,
     RestOutcome::ParseError, LogLevel::Error, u"JSON parse error on GET quote"_qs},
    {"ValueDoesNotFit", 200, R"({"id":"q1","price":"cheap"})", false, false,
     u"JSON parse error: "_qs, true, RestOutcome::ParseError, LogLevel::Error,
     u"JSON parse error on GET quote"_qs},
    {"NotFoundLongBodyCut", 404, "  \r\n" + longBody().toUtf8() + " \n", false, false,
     u"HTTP 404 NotFound. "_qs + longBody().left(500), false, RestOutcome::HttpError,
     LogLevel::Error, u"HTTP 404 on GET quote. Body: "_qs + longBody().left(500)},
    {"NotFoundShortBody", 404, "not found", false, false, u"HTTP 404 NotFound. not found"_qs, false,
     RestOutcome::HttpError, LogLevel::Error, u"HTTP 404 on GET quote. Body: not found"_qs},
    {"ServiceUnavailableBlank", 503, "  \r\n ", false, false,
     u"HTTP 503 ServiceUnavailable. No body"_qs, false, RestOutcome::HttpError, LogLevel::Error,
     u"HTTP 503 on GET quote. Body: No body"_qs},
    {"StatusWithoutName", 418, "teapot", false, false, u"HTTP 418 418. teapot"_qs, false,
     RestOutcome::HttpError, LogLevel::Error, u"HTTP 418 on GET quote. Body: teapot"_qs},
    {"ErrorBodySecretsMasked", 400, R"({"error":"bad key","apiKey" : "k-123"})", false, false,
     uR"(HTTP 400 BadRequest. {"error":"bad key","apiKey":"***"})"_qs, false,
     RestOutcome::HttpError, LogLevel::Error,
     uR"(HTTP 400 on GET quote. Body: {"error":"bad key","apiKey":"***"})"_qs},
    {"ErrorBodyEscapedKeyMasked", 400, R"({"error":"bad key","api\u004bey":"k-123"})", false, false,
     uR"(HTTP 400 BadRequest. {"error":"bad key","api\u004bey":"***"})"_qs, false,
     RestOutcome::HttpError, LogLevel::Error,
     uR"(HTTP 400 on GET quote. Body: {"error":"bad key","api\u004bey":"***"})"_qs},
    // Form fields inside a string, as a JSON reader decodes them.
    errorBody("FormFieldAfterAnEscapedAmpersand",
              R"({"detail":"GET /orders?id=1\u0026token=t-123"})",
              uR"({"detail":"GET /orders?id=1\u0026token=***"})"_qs),
    errorBody("FormFieldOnANewLine", R"({"detail":"bad form:\npassword=p-123"})",
              uR"({"detail":"bad form:\npassword=***"})"_qs),
    errorBody("FormFieldAfterATab", R"({"detail":"\tapi_key=k-123"})",
              uR"({"detail":"\tapi_key=***"})"_qs),
    errorBody("FormKeyWithAnEscapedLetter", R"({"detail":"pass\u0077ord=p-123"})",
              uR"({"detail":"pass\u0077ord=***"})"_qs),
    errorBody("FormFieldTwoStringsDeep", R"({"detail":"{\"msg\":\"x\\u0026token=t-123\"}"})",
              uR"({"detail":"{\"msg\":\"x\\u0026token=***\"}"})"_qs),
    // Quoted form values and the headers the program sends its secrets under.
    errorBody("QuotedFormValues", R"(token="S3KR1T" and password="p w&x")",
              uR"(token="***" and password="***")"_qs),
    errorBody("QuotedFormValueInsideAString",
              R"({"detail":"token=\"S3KR1T\" or token=\u0022S3KR1T\u0022"})",
              uR"({"detail":"token=\"***\" or token=\u0022***\u0022"})"_qs),
    errorBody("EchoedSecretHeaders",
              R"({"headers":{"X-Authentication":"S3KR1T","POLY_PASSPHRASE":"S3KR1T"}})",
              uR"({"headers":{"X-Authentication":"***","POLY_PASSPHRASE":"***"}})"_qs),
    // Header names in every spelling a gateway or server gives them, header lines, and
    // blanks around '=' or before a quote.
    errorBody("EchoedSecretHeadersInOtherSpellings",
              R"({"Poly-Passphrase":"S3KR1T","HTTP_X_AUTHENTICATION":"S3KR1T","HTTP_HOST":"h"})",
              uR"({"Poly-Passphrase":"***","HTTP_X_AUTHENTICATION":"***","HTTP_HOST":"h"})"_qs),
    errorBody("EchoedSecretHeaderLines",
              "bad request: HTTP_POLY_API_KEY=S3KR1T Accept: */* X-Authentication: S3KR1T x",
              u"bad request: HTTP_POLY_API_KEY=*** Accept: */* X-Authentication: ***"_qs),
    errorBody("BlanksAroundTheEqualsSignOrBeforeAQuote",
              R"(password = S3KR1T and token= "S3KR1T x")",
              uR"(password = *** and token= "***")"_qs),
    // The body is cut to what is shown, then masked: a secret cut off stays masked.
    errorBody("SecretMemberCutOffAtTheEndOfTheShownText",
              R"({"detail":")" + QByteArray(470, 'x') + R"(","password":")" + QByteArray(100, 'p') +
                  R"("})",
              uR"({"detail":")"_qs + QString(470, u'x') + uR"(","password":"***")"_qs),
    errorBody("FormFieldCutOffAtTheEndOfTheShownText",
              QByteArray(490, 'y') + " token=" + QByteArray(50, 't'),
              QString(490, u'y') + u" token=***"_qs),
    errorBody("HugeBodyCutBeforeItIsMasked", R"({"token":")" + QByteArray(4 << 20, 'a') + R"("})",
              uR"({"token":"***")"_qs),
};

// One fixture per table row, so the test can expect a total of exactly 1 in the meter and a log
// that holds this call's lines alone.
class AnswerTable : public RestClientTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTable, TurnsTheAnswerIntoAResult)
{
    const AnswerCase& c = GetParam();
    server.enqueue(u"GET"_qs, u"/quote"_qs, FakeHttpResponse::json(c.body, c.status));

    const ApiResponse<Quote> r = test::await(client.getQuoteAsync(false, {}, c.allowEmpty));

    EXPECT_EQ(r.isSuccess, c.success);
    // Holds for the successful rows too: they are the blank bodies that were allowed, which give
    // success without data.
    EXPECT_FALSE(r.data.has_value());
    EXPECT_FALSE(r.errorCode.has_value());
    if (c.success) {
        EXPECT_FALSE(r.error.has_value());
    } else if (c.prefix) {
        // Parse errors end in the JSON reader's own words, which the table does not pin down. The
        // text must start as given, and the size check makes sure that something follows.
        EXPECT_TRUE(r.error.value_or(QString()).startsWith(c.error)) << r.error->toStdString();
        EXPECT_GT(r.error->size(), c.error.size());
    } else {
        EXPECT_EQ(r.error, c.error);
    }

    const RestStatRow* stats = row(u"GET quote");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->source, u"TestRestClient");
    EXPECT_EQ(stats->total, 1);
    EXPECT_EQ(stats->httpErrors, c.outcome == RestOutcome::HttpError ? 1 : 0);
    EXPECT_EQ(stats->parseErrors, c.outcome == RestOutcome::ParseError ? 1 : 0);
    EXPECT_EQ(stats->timeouts + stats->networkErrors, 0);

    const QStringList loud = lines(LogLevel::Warn);
    if (c.level == LogLevel::Off) {
        EXPECT_TRUE(loud.isEmpty()) << loud.join(u'\n').toStdString();
    } else {
        // Exactly one line at Warn or above: a failure reported twice would fail here as surely as
        // one not reported.
        ASSERT_EQ(loud.size(), 1) << loud.join(u'\n').toStdString();
        EXPECT_EQ(logs->records().back().level, c.level);
        if (c.prefix)
            EXPECT_TRUE(loud[0].startsWith(c.line)) << loud[0].toStdString();
        else
            EXPECT_EQ(loud[0], c.line);
    }
}

// gtest builds the test names from the row names, so these must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(RestClientBase, AnswerTable, testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys differ in case from those readJson asks for, the price comes as a string, and an
// unknown member is skipped. The price must also keep its trailing zero: 2.50 and not 2.5.
TEST_F(RestClientTest, ReadsTheAnswerIgnoringCaseAndNumbersInStrings)
{
    server.enqueue(u"GET"_qs, u"/quote"_qs,
                   FakeHttpResponse::json(R"({"ID":"q1","Price":"2.50","extra":[1,2]})"));
    const ApiResponse<Quote> r = test::await(client.getQuoteAsync());
    ASSERT_TRUE(r.isSuccess) << r.error.value_or(QString()).toStdString();
    ASSERT_TRUE(r.data.has_value());
    EXPECT_EQ(r.data->id, u"q1");
    EXPECT_EQ(r.data->price.toString(), u"2.50");
    EXPECT_EQ(r, ApiResponse<Quote>::success(Quote{u"q1"_qs, Decimal::parse(u"2.50")}));
}

// A null and a blank address both count as not configured. The call ends with a plain failure and
// not an exception, and leaves no meter row, request or log line behind.
TEST_F(RestClientTest, BlankBaseAddressAnswersAtOnce)
{
    for (const QString& blank : {QString(), u"  "_qs}) {
        TestRestClient idle(&http, blank, clock, meter);
        const ApiResponse<Quote> r = test::await(idle.getQuoteAsync(true));
        EXPECT_EQ(r, ApiResponse<Quote>::fail(u"Base URI is not configured"_qs));
    }
    EXPECT_TRUE(meter.snapshot().rest.empty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(lines().isEmpty()) << lines().join(u'\n').toStdString();
}

// A recognised exchange error replaces the usual "HTTP 400 BadRequest" text. Its code reaches the
// caller as errorCode, and the log line takes the form that names the client. The meter still
// counts an HTTP error.
TEST_F(RestClientTest, ExchangeErrorReaderSuppliesTextAndCode)
{
    client.errorReader = [](const QString& body, int status) {
        EXPECT_EQ(status, 400);
        EXPECT_EQ(body, uR"({"errorCode":"TOO_MUCH_DATA"})");
        return RestErrorInfo{true, u"TOO_MUCH_DATA: max 1000"_qs, u"TOO_MUCH_DATA"_qs};
    };
    server.enqueue(u"GET"_qs, u"/quote"_qs,
                   FakeHttpResponse::json(R"({"errorCode":"TOO_MUCH_DATA"})", 400));
    const ApiResponse<Quote> r = test::await(client.getQuoteAsync());
    EXPECT_EQ(r, ApiResponse<Quote>::fail(u"TOO_MUCH_DATA: max 1000"_qs, u"TOO_MUCH_DATA"_qs));
    EXPECT_EQ(
        lines(LogLevel::Warn),
        QStringList{u"TestRestClient API error 400 on GET quote: TOO_MUCH_DATA: max 1000"_qs});
    EXPECT_EQ(row(u"GET quote")->httpErrors, 1);
}

// The exchange's own message is cut to what a body shows, then masked, before it is logged
// or returned.
TEST_F(RestClientTest, ExchangeErrorMessageIsCutAndMasked)
{
    // The head is 24 characters, so the cut at 500 leaves room for 476 of the m's, and the second
    // secret at the far end is dropped altogether. Masking comes after the cut, so the shown text
    // is 497 characters: the mask is three shorter than the secret it replaces.
    const QString head = uR"(refused: token="S3KR1T" )"_qs;
    client.errorReader = [&](const QString&, int) {
        return RestErrorInfo{true, head + QString(1 << 20, u'm') + u" secret=S3KR1T"_qs,
                             u"DENIED"_qs};
    };
    server.enqueue(u"GET"_qs, u"/quote"_qs, FakeHttpResponse::json("{}", 403));
    const ApiResponse<Quote> r = test::await(client.getQuoteAsync());

    const QString shown = uR"(refused: token="***" )"_qs + QString(500 - head.size(), u'm');
    EXPECT_EQ(r, ApiResponse<Quote>::fail(shown, u"DENIED"_qs));
    EXPECT_EQ(lines(LogLevel::Warn),
              QStringList{u"TestRestClient API error 403 on GET quote: "_qs + shown});
}

// ---- answers larger than the cap ----

struct OversizeCase {
    const char* name;
    int status;
    bool untilClose; // no Content-Length: the cap is met as the answer comes in
    // Whether the call may have taken effect although its answer was refused: so for a success or
    // a server error, not for a 400.
    bool lost;
};

const OversizeCase kOversizeCases[] = {
    {"SuccessWithItsLength", 200, false, true},
    {"SuccessWithoutALength", 200, true, true},
    {"ClientErrorWithItsLength", 400, false, false},
    {"ServerErrorWithoutALength", 502, true, true},
};

class OversizeTable : public RestClientTest, public testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizeTable, IsRefusedNamingTheCallAndNothingOfItKept)
{
    const OversizeCase& c = GetParam();
    QByteArray body = R"({"id":"q1","price":1,"pad":")";
    // The filler alone is as long as the cap, so the JSON around it takes the body over the limit.
    body += QByteArray(AnswerCap::kMaxBytes, 'a');
    body += R"("})";
    FakeHttpResponse answer = FakeHttpResponse::json(std::move(body), c.status);
    answer.untilClose = c.untilClose;
    server.enqueue(u"GET"_qs, u"/quote"_qs, std::move(answer));
    // With raw logging on, an accepted answer would be logged in full. This makes the line count
    // below a real check that nothing of the answer was written.
    client.setLogRaw(true);

    const ApiResponse<Quote> r = test::await(client.getQuoteAsync());

    const QString refusal = u"Answer too large on GET quote: more than 16777216 bytes"_qs;
    EXPECT_EQ(r, c.lost ? ApiResponse<Quote>::lost(refusal) : ApiResponse<Quote>::fail(refusal));
    // Only the request's raw line and the refusal: no byte of the answer reaches the log.
    const QStringList all = lines();
    ASSERT_EQ(all.size(), 2) << all.join(u'\n').left(2000).toStdString();
    EXPECT_TRUE(all[0].startsWith(u"RAW → TestRestClient GET "_qs));
    EXPECT_EQ(all[1], refusal);
    EXPECT_EQ(logs->records().back().level, LogLevel::Error);
    // Counted as a parse error whatever the status was, so the 400 and 502 rows land here too.
    EXPECT_EQ(row(u"GET quote")->parseErrors, 1);
}

INSTANTIATE_TEST_SUITE_P(RestClientBase, OversizeTable, testing::ValuesIn(kOversizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit is inclusive: a body is refused only when it is larger than the cap.
TEST_F(RestClientTest, AnswerOfExactlyTheCapIsRead)
{
    QByteArray body = R"({"id":"q1","price":1,"pad":")";
    // The opening is 28 bytes and the closing quote and brace are 2, so the filler is 16777216 -
    // 30 = 16777186 bytes.
    body += QByteArray(AnswerCap::kMaxBytes - body.size() - 2, 'a');
    body += R"("})";
    ASSERT_EQ(body.size(), AnswerCap::kMaxBytes);
    server.enqueue(u"GET"_qs, u"/quote"_qs, FakeHttpResponse::json(std::move(body)));
    const ApiResponse<Quote> r = test::await(client.getQuoteAsync());
    EXPECT_EQ(r, ApiResponse<Quote>::success(Quote{u"q1"_qs, Decimal(1)}));
}

// ---- renewal after 401 ----

TEST_F(RestClientTest, OneRenewalAfter401ThenTheRepeat)
{
    server.enqueue(u"GET"_qs, u"/quote"_qs, FakeHttpResponse::json("expired", 401));
    server.enqueue(u"GET"_qs, u"/quote"_qs, FakeHttpResponse::json(R"({"id":"q2","price":3})"));

    const ApiResponse<Quote> r = test::await(client.getQuoteAsync(true));

    ASSERT_TRUE(r.isSuccess);
    EXPECT_EQ(r.data->id, u"q2");
    EXPECT_EQ(client.prepares, 1);
    EXPECT_EQ(client.renewals, 1);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].header("X-Authentication"), "tok-1");
    EXPECT_EQ(server.requests()[1].header("X-Authentication"), "tok-2");
    const RestStatRow* stats = row(u"GET quote");
    EXPECT_EQ(stats->total, 2); // a renewed call counts as two
    EXPECT_EQ(stats->httpErrors, 1);
}

// A refused renewal stops after one request. A granted one allows a single repeat, and a second
// 401 is then final, so a server that keeps answering 401 cannot cause a loop.
TEST_F(RestClientTest, RenewalRefusedOrSecond401ReturnsTheLastFailure)
{
    struct Case {
        const char* name;
        bool renewOk;
        int requests;
    };
    for (const Case c : {Case{"refused", false, 1}, Case{"second 401", true, 2}}) {
        SCOPED_TRACE(c.name);
        TestRestClient one(&http, base(), clock, meter);
        one.renewOk = c.renewOk;
        // Both cases share the fixture's server, whose list of requests keeps growing, so only the
        // difference belongs to the current case.
        const qsizetype before = server.requests().size();
        server.on(u"GET"_qs, u"/quote"_qs,
                  [](const auto&) { return FakeHttpResponse::json("no session", 401); });
        const ApiResponse<Quote> r = test::await(one.getQuoteAsync(true));
        EXPECT_EQ(r, ApiResponse<Quote>::fail(u"HTTP 401 Unauthorized. no session"_qs));
        EXPECT_EQ(one.renewals, 1);
        EXPECT_EQ(server.requests().size() - before, c.requests);
    }
}

// Without auth no hook runs: the request has no token header, and a 401 comes back as an ordinary
// HTTP failure.
TEST_F(RestClientTest, UnauthorisedCallIsNeverRenewed)
{
    server.on(u"GET"_qs, u"/quote"_qs, [](const auto&) { return FakeHttpResponse::json("", 401); });
    const ApiResponse<Quote> r = test::await(client.getQuoteAsync(false));
    EXPECT_EQ(r.error, u"HTTP 401 Unauthorized. No body");
    EXPECT_EQ(client.prepares + client.renewals, 0);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests()[0].hasHeader("X-Authentication"));
}

// ---- time-out, cancellation, network ----

TEST_F(RestClientTest, TimeOutIsNotCancellation)
{
    EXPECT_EQ(TestRestClient(&http, base(), clock, meter, std::chrono::milliseconds(-5)).timeout(),
              std::chrono::milliseconds(30000));
    EXPECT_EQ(client.timeout(), std::chrono::milliseconds(30000));

    FakeHttpResponse slow = FakeHttpResponse::json(R"({"id":"late"})");
    slow.delayMs = 10000;
    server.on(u"GET"_qs, u"/quote"_qs, [slow](const auto&) { return slow; });

    std::optional<ApiResponse<Quote>> timedOut;
    QCoro::Task<void> first = storeResult(client.getQuoteAsync(), &timedOut);
    ASSERT_TRUE(server.waitForRequests(1));
    // One millisecond short of the 30 seconds nothing may happen; the next advance reaches 30000
    // exactly and ends the call. The short spin in between gives an early time-out the chance to
    // show itself.
    clock.advance(29999);
    EXPECT_FALSE(test::spinUntil([&] { return timedOut.has_value(); }, 50));
    clock.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return timedOut.has_value(); }));
    EXPECT_EQ(*timedOut, ApiResponse<Quote>::lost(u"Request timed out"_qs));
    EXPECT_EQ(lines(LogLevel::Warn), QStringList{u"Timed out after 30s on GET quote"_qs});

    CancellationSource caller;
    std::optional<ApiResponse<Quote>> canceled;
    QCoro::Task<void> second = storeResult(client.getQuoteAsync(false, caller.token()), &canceled);
    ASSERT_TRUE(server.waitForRequests(2));
    caller.cancel();
    ASSERT_TRUE(test::spinUntil([&] { return canceled.has_value(); }));
    // The caller stopped waiting once the request had gone out: the exchange may have
    // carried it out all the same.
    EXPECT_EQ(*canceled, ApiResponse<Quote>::lost(u"Request canceled"_qs));
    EXPECT_EQ(lines(LogLevel::Warn).last(), u"Canceled on GET quote");

    // Cancelled before the call: nothing goes out, and nothing is left open.
    const ApiResponse<Quote> early = test::await(client.getQuoteAsync(false, caller.token()));
    EXPECT_EQ(early, ApiResponse<Quote>::fail(u"Request canceled"_qs));
    EXPECT_EQ(server.requests().size(), 2);

    const RestStatRow* stats = row(u"GET quote");
    // All three calls count towards the total, the one cancelled beforehand included. Only the
    // time-out is counted as a fault; the cancellations add to no error counter.
    EXPECT_EQ(stats->total, 3);
    EXPECT_EQ(stats->timeouts, 1);
    EXPECT_EQ(stats->httpErrors + stats->networkErrors + stats->parseErrors, 0);
}

// A closed client ends the call under way at once, though its answer is still held and its
// time-out far off, and leaves no timer on the clock; a call after the close sends nothing.
TEST_F(RestClientTest, CloseEndsTheCallUnderWayAndRefusesLaterOnes)
{
    FakeHttpResponse held = FakeHttpResponse::json(R"({"id":"late"})");
    held.delayMs = 60'000;
    server.enqueue(u"GET"_qs, u"/quote"_qs, held);
    std::optional<ApiResponse<Quote>> underWay;
    QCoro::Task<void> call = storeResult(client.getQuoteAsync(), &underWay);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(clock.pendingTimers(), 1); // the time-out
    client.close();
    ASSERT_TRUE(test::spinUntil([&] { return underWay.has_value(); }));
    // The request had gone out: the exchange may have carried it out.
    EXPECT_EQ(*underWay, ApiResponse<Quote>::lost(u"Request canceled"_qs));
    EXPECT_EQ(clock.pendingTimers(), 0);

    const ApiResponse<Quote> later = test::await(client.getQuoteAsync());
    EXPECT_EQ(later, ApiResponse<Quote>::fail(u"Request canceled"_qs));
    EXPECT_EQ(server.requests().size(), 1);
    // Closing a second time has to be harmless. The total of 2 below is the ended call and the
    // refused one.
    client.close();
    EXPECT_EQ(row(u"GET quote")->total, 2);
}

// The connection is refused before a request can go out, so the answer is not marked as lost and
// the caller may take it that nothing was carried out.
TEST_F(RestClientTest, NetworkErrorWhenNothingAnswers)
{
    const fakes::RefusedPort refused;
    TestRestClient lost(&http, refused.url(u"http"_qs, QString()), clock, meter);
    const ApiResponse<Quote> r = test::await(lost.getQuoteAsync());
    EXPECT_FALSE(r.isSuccess);
    EXPECT_TRUE(r.error.value_or(QString()).startsWith(u"Network error: "))
        << r.error->toStdString();
    // "Network error: " is 15 characters long, so a longer text proves that a reason follows. The
    // log line carries no reason.
    EXPECT_GT(r.error->size(), 15);
    EXPECT_FALSE(r.answerLost) << "nothing was sent";
    EXPECT_EQ(lines(LogLevel::Warn), QStringList{u"Network error on GET quote"_qs});
    EXPECT_EQ(row(u"GET quote")->networkErrors, 1);
}

// The rule behind the table: a 4xx means the request was refused, so nothing is lost. A 5xx, a
// broken connection or a success whose body cannot be used leaves the outcome open. An exchange's
// error code does not change this: "coded" is not lost with 409, but is lost with 502.
TEST_F(RestClientTest, AnAnswerIsLostWhenTheCallMayHaveBeenCarriedOut)
{
    struct Case {
        const char* name;
        FakeHttpResponse answer;
        bool success;
        bool lost;
        std::optional<QString> code;
    };
    const Case cases[] = {
        {"Answered", FakeHttpResponse::json(R"({"id":"q1","price":2})"), true, false, {}},
        {"AnsweredWithNull", FakeHttpResponse::json("null"), false, true, {}},
        {"AnsweredWithABodyThatDoesNotDecode",
         FakeHttpResponse::json(R"({"id":)"),
         false,
         true,
         {}},
        {"AnsweredWithAValueThatDoesNotFit",
         FakeHttpResponse::json(R"({"id":"q1","price":"x"})"),
         false,
         true,
         {}},
        {"BadRequest", FakeHttpResponse::json("{}", 400), false, false, {}},
        {"RefusedWithTheExchangesCode", FakeHttpResponse::json("coded", 409), false, false,
         u"CODE"_qs},
        {"InternalServerError", FakeHttpResponse::json("{}", 500), false, true, {}},
        {"BadGatewayWithACode", FakeHttpResponse::json("coded", 502), false, true, u"CODE"_qs},
        {"ServiceUnavailable", FakeHttpResponse::text("", 503), false, true, {}},
        {"ConnectionBrokenAfterTheRequest", FakeHttpResponse::drop(), false, true, {}},
    };
    // Only the body "coded" is recognised as the exchange's own error. For the others the default
    // RestErrorInfo is returned, and those rows expect no error code.
    client.errorReader = [](const QString& body, int) {
        return body == u"coded" ? RestErrorInfo{true, u"refused"_qs, u"CODE"_qs} : RestErrorInfo{};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requests().size();
        server.enqueue(u"POST"_qs, u"/quote"_qs, c.answer);
        const ApiResponse<Quote> r = test::await(client.sendAsync<Quote>(
            HttpMethod::Post, u"quote"_qs, Quote{u"q"_qs, Decimal(1)}, {}, false, {}, {}));
        EXPECT_EQ(r.isSuccess, c.success);
        EXPECT_EQ(r.answerLost, c.lost);
        EXPECT_EQ(r.errorCode, c.code);
        EXPECT_EQ(server.requests().size(), before + 1) << "sent once, never again by itself";
    }
}

// ---- the request on the wire ----

TEST_F(RestClientTest, RequestCarriesUrlHeadersAndBody)
{
    server.enqueue(u"POST"_qs, u"/orders/7 x"_qs, FakeHttpResponse::json(R"({"id":"ok"})"));
    // Parameters with an empty or an absent value are left out altogether, so b and c do not
    // appear in the target. The space in "d e" and the ampersand in "x&y" are percent-encoded, as
    // otherwise the ampersand would start a new parameter.
    const QueryParams query{
        {u"a"_qs, u"1"_qs}, {u"b"_qs, u""_qs}, {u"c"_qs, std::nullopt}, {u"d e"_qs, u"x&y"_qs}};
    // A space is not allowed in a header name, so the second header is dropped without an error
    // and the call goes on. The caller's Content-Type must not replace the JSON one that belongs
    // to the body.
    const HttpHeaders headers{{u"X-Trace"_qs, u"t-9"_qs},
                              {u"Bad Name"_qs, u"v"_qs},
                              {u"Content-Type"_qs, u"text/plain"_qs}};
    const ApiResponse<Quote> r = test::await(client.sendAsync<Quote>(
        HttpMethod::Post, u"/orders/"_qs + RestClientBase::escapeDataString(u"7 x"),
        Quote{u"q1"_qs, Decimal::parse(u"2.50")}, query, true, headers, {}));
    ASSERT_TRUE(r.isSuccess) << r.error.value_or(QString()).toStdString();

    ASSERT_EQ(server.requests().size(), 1);
    const fakes::FakeHttpRequest& q = server.requests()[0];
    EXPECT_EQ(q.method, u"POST");
    EXPECT_EQ(q.target, "/orders/7%20x?a=1&d%20e=x%26y");
    EXPECT_EQ(q.header("Accept"), "application/json");
    EXPECT_EQ(q.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(q.header("X-Authentication"), "tok-1");
    EXPECT_EQ(q.header("X-Trace"), "t-9");
    EXPECT_FALSE(q.hasHeader("Bad Name"));
    EXPECT_EQ(q.body, R"({"id":"q1","price":2.50})");
    // The meter's name for the call has the escaped path without its leading slash and without the
    // query, so calls that differ only in their query share a row.
    EXPECT_EQ(row(u"POST orders/7%20x")->total, 1);
}

// An optional body without a value behaves like NoBody: neither bytes nor a Content-Type are sent.
// The empty 204 is a success because the last argument allows an empty answer.
TEST_F(RestClientTest, AbsentOptionalBodySendsNoBody)
{
    server.enqueue(u"PUT"_qs, u"/quote"_qs, FakeHttpResponse::json("", 204));
    const ApiResponse<Quote> r = test::await(client.sendAsync<Quote>(
        HttpMethod::Put, u"quote"_qs, std::optional<Quote>(), {}, false, {}, {}, true));
    EXPECT_EQ(r, ApiResponse<Quote>::successEmpty());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].body.isEmpty());
    EXPECT_FALSE(server.requests()[0].hasHeader("Content-Type"));
}

// These are faults in the program or its settings and not in the exchange, so they are thrown and
// not returned as a failed ApiResponse. The last two expectations check that the refusal comes
// before anything is sent or counted.
TEST_F(RestClientTest, UnsafeRequestsAreRefusedBeforeSending)
{
    const auto send = [&](TestRestClient& c, HttpHeaders headers, bool auth) {
        return c.sendAsync<Quote>(HttpMethod::Get, u"quote"_qs, NoBody{}, {}, auth,
                                  std::move(headers), {});
    };
    // A line break in a value would end the header, and the rest would be read as a header of its
    // own.
    EXPECT_TRUE(
        failsWith<ArgumentException>(send(client, {{u"X-Note"_qs, u"a\r\nX-Admin: 1"_qs}}, false)));
    // The literal operator takes the length from the literal, so the NUL stays inside the string
    // and does not end it.
    EXPECT_TRUE(
        failsWith<ArgumentException>(send(client, {{u"X-Note"_qs, QString(u"a\0b"_qs)}}, false)));
    // The same check has to cover what applyAuth sets, not just the headers passed in by the
    // caller.
    client.token = "tok\nX-Admin: 1";
    EXPECT_TRUE(failsWith<ArgumentException>(send(client, {}, true)));

    // The first address is plain http to a remote host. The second shows that a loopback address
    // does not make another scheme acceptable.
    for (const QString& address : {u"http://example.com/api/"_qs, u"ftp://127.0.0.1/"_qs}) {
        SCOPED_TRACE(address.toStdString());
        TestRestClient plain(&http, address, clock, meter);
        EXPECT_TRUE(failsWith<InvalidOperationException>(send(plain, {}, false)));
    }
    TestRestClient relative(&http, u"api/v1"_qs, clock, meter);
    EXPECT_TRUE(failsWith<FormatException>(send(relative, {}, false)));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(meter.snapshot().rest.empty());
}

TEST_F(RestClientTest, ClientDestroyedDuringACallEndsTheCallWithoutTouchingIt)
{
    FakeHttpResponse slow = FakeHttpResponse::json(R"({"id":"late"})");
    slow.delayMs = 100;
    server.enqueue(u"GET"_qs, u"/quote"_qs, slow);
    // Kept on the heap so that it can be destroyed while its call is still suspended. The network
    // manager, clock and meter belong to the fixture and live on.
    auto doomed = std::make_unique<TestRestClient>(&http, base(), clock, meter);
    QCoro::Task<ApiResponse<Quote>> call = doomed->getQuoteAsync();
    ASSERT_TRUE(server.waitForRequests(1));
    // The request has reached the server and its answer is held back for 100 ms, so the client
    // goes first. The call must then end with an exception, because the object it would return to
    // no longer exists.
    doomed.reset();
    EXPECT_TRUE(failsWith<ObjectDisposedException>(std::move(call)));
}

// ---- raw logging ----

TEST_F(RestClientTest, RawBodiesAreLoggedMaskedAndHeadersNever)
{
    // Sends secrets in four places: the request body, the answer, the token header and a header
    // passed by the caller. It runs twice, first with raw logging off, which must leave no line,
    // then with it on.
    const auto post = [&] {
        server.enqueue(u"POST"_qs, u"/keys"_qs,
                       FakeHttpResponse::json(R"({"id":"k","price":1,"token":"answer-secret"})"));
        return test::await(client.sendAsync<Quote>(
            HttpMethod::Post, u"keys"_qs,
            JsonRaw{R"({"apiKey":"key-secret","Secret" : "s-secret","price":1.5})"}, {}, true,
            {{u"X-Passphrase"_qs, u"header-secret"_qs}}, {}));
    };

    ASSERT_TRUE(post().isSuccess);
    EXPECT_TRUE(lines().isEmpty()) << lines().join(u'\n').toStdString();

    client.setLogRaw(true);
    ASSERT_TRUE(post().isSuccess);
    const QStringList raw = lines();
    ASSERT_EQ(raw.size(), 2) << raw.join(u'\n').toStdString();
    // The request line gives the full URL and the answer line the method, path and status. Masking
    // also drops the blanks around the colon after "Secret", while values that are not secret,
    // such as 1.5, stay as written.
    EXPECT_EQ(raw[0], u"RAW → TestRestClient POST "_qs + base() + u"keys"_qs +
                          uR"( body={"apiKey":"***","Secret":"***","price":1.5})"_qs);
    EXPECT_EQ(raw[1],
              uR"(RAW ← TestRestClient POST keys 200 body={"id":"k","price":1,"token":"***"})"_qs);
    EXPECT_EQ(logs->records()[0].level, LogLevel::Debug);
    for (const QString& line : raw)
        EXPECT_FALSE(line.contains(u"tok-1") || line.contains(u"header-secret"))
            << line.toStdString();
}

// ---- URL joining ----

TEST_F(RestClientTest, BuildUrl)
{
    struct Case {
        const char16_t* base;
        const char16_t* path;
        QueryParams query;
        const char16_t* url;
    };
    const Case cases[] = {
        {u"https://x.test/api/", u"/markets", {}, u"https://x.test/api/markets"},
        {u"https://x.test/api", u"markets", {}, u"https://x.test/api/markets"},
        {u"https://x.test/api//", u"//markets/", {}, u"https://x.test/api/markets/"},
        {u"https://x.test/api", u"", {}, u"https://x.test/api/"},
        {u"https://x.test/",
         u"q",
         {{u"a"_qs, u"1"_qs}, {u"b"_qs, u""_qs}, {u"c"_qs, std::nullopt}, {u"d e"_qs, u"x&y"_qs}},
         u"https://x.test/q?a=1&d%20e=x%26y"},
        {u"https://x.test/",
         u"q",
         {{u"b"_qs, u""_qs}, {u"c"_qs, std::nullopt}},
         u"https://x.test/q"},
        {u"https://x.test/",
         u"q",
         {{u"t"_qs, u"-._~!*'()/:?#[]@+,;=%"_qs}, {u"u"_qs, u"é€😀"_qs}},
         u"https://x.test/q?t=-._~%21%2A%27%28%29%2F%3A%3F%23%5B%5D%40%2B%2C%3B%3D%25"
         u"&u=%C3%A9%E2%82%AC%F0%9F%98%80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.url).toStdString());
        TestRestClient one(&http, QString::fromUtf16(c.base), clock, meter);
        EXPECT_EQ(one.buildUrl(QStringView(c.path), c.query), QString::fromUtf16(c.url));
    }
    // Half of a surrogate pair has no UTF-8 form. It is encoded as the replacement character
    // U+FFFD, whose bytes are EF BF BD.
    EXPECT_EQ(RestClientBase::escapeDataString(QString(QChar(0xD800))), u"%EF%BF%BD");
}

TEST(ApiResponse, TextForm)
{
    // Absent fields print as nothing but keep their label, which is why two blanks stand before
    // the closing brace.
    EXPECT_EQ(ApiResponse<int>::success(5).toString(),
              u"ApiResponse { IsSuccess = True, Data = 5, Error = , ErrorCode =  }");
    EXPECT_EQ(
        ApiResponse<int>::fail(u"HTTP 503 ServiceUnavailable. No body"_qs, u"E1"_qs).toString(),
        u"ApiResponse { IsSuccess = False, Data = , Error = HTTP 503 ServiceUnavailable. "
        u"No body, ErrorCode = E1 }");
    // Equality takes in the error code, so the comparisons of whole responses in the tests above
    // also catch a missing or unexpected code.
    EXPECT_NE(ApiResponse<int>::fail(u"x"_qs), ApiResponse<int>::fail(u"x"_qs, u"c"_qs));
}

} // namespace
