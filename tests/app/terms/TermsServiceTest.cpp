// The terms reader against a loopback server: what counts as terms, and how every other
// answer fails.

#include <gtest/gtest.h>

#include "app/services/TermsService.h"
#include "base/Error.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

// Runs one load to its end and folds the outcome into "Type: message", so a test compares error
// type and wording in a single string. Only Error and what derives from it is caught; another
// exception type escapes and fails the test itself. A load that succeeds gives "no failure", which
// matches none of the expected texts.
QString termsFailureOf(TermsService& service)
{
    try {
        test::await(service.loadAsync());
    } catch (const Error& e) {
        return e.typeName() + u": "_s + e.message();
    }
    return u"no failure"_s;
}

TEST(TermsService, ReadsRevisionAndTextWithOneGet)
{
    FakeHttpServer server;
    // Ten bytes repeated 2000 times make 20,000 bytes of text. The body carries each line feed as
    // the two characters of a JSON escape, because a raw line feed is not allowed inside a JSON
    // string, so the comparison below also covers unescaping.
    const QByteArray text = QByteArray("Clause 1.\n").repeated(2000);
    server.enqueue(u"GET"_s, u"/api/v1/terms"_s,
                   FakeHttpResponse::json(R"({"revision":"2024-06 r3","text":")" +
                                          QByteArray("Clause 1.\\n").repeated(2000) +
                                          R"(","extra":[1,2]})"));
    // A trailing slash on the base address does not double the separator.
    TermsService service(server.baseUrl());
    const TermsInfo terms = test::await(service.loadAsync());
    EXPECT_EQ(terms.revision, u"2024-06 r3"_s);
    EXPECT_EQ(terms.text, QString::fromUtf8(text));
    // Asserted rather than expected, since the next two lines index into the list.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, u"GET"_s);
    EXPECT_EQ(server.requests()[0].target, QByteArray("/api/v1/terms"));
}

TEST(TermsService, EmptyOrMisnamedAnswersFail)
{
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"empty text", R"({"revision":"r1","text":""})"},
        {"blank revision", R"({"revision":"  ","text":"Terms"})"},
        {"missing text", R"({"revision":"r1"})"},
        {"capitalised members", R"({"Revision":"r1","Text":"Terms"})"},
        {"null", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so an answer left in the queue by one case cannot be served
        // to the next.
        FakeHttpServer server;
        server.enqueue(u"GET"_s, u"/api/v1/terms"_s, FakeHttpResponse::json(c.body));
        TermsService service(server.baseUrl());
        EXPECT_EQ(termsFailureOf(service),
                  u"InvalidOperationException: The terms answer was empty."_s);
    }
}

TEST(TermsService, FailedStatusesAndBadBodiesAreErrorsWithoutRetry)
{
    // The body holds valid terms under both statuses, so a reader that ignored the status would
    // succeed here. The request count of one is what shows that a failed status is not tried
    // again.
    for (const int status : {404, 500}) {
        SCOPED_TRACE(status);
        FakeHttpServer server;
        server.enqueue(u"GET"_s, u"/api/v1/terms"_s,
                       FakeHttpResponse::json(R"({"revision":"r1","text":"Terms"})", status));
        TermsService service(server.baseUrl());
        const QString failure = termsFailureOf(service);
        EXPECT_TRUE(failure.startsWith(u"HttpRequestException: "_s)) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QString::number(status))) << failure.toStdString();
        EXPECT_EQ(server.requests().size(), 1);
    }
    FakeHttpServer server;
    server.enqueue(u"GET"_s, u"/api/v1/terms"_s, FakeHttpResponse::text("<html>down</html>"));
    TermsService service(server.baseUrl());
    EXPECT_TRUE(termsFailureOf(service).startsWith(u"JsonException: "_s));
}

TEST(TermsService, ObeysTheAddressRuleAndTheAnswerCap)
{
    // Plain http to another machine is refused before anything is sent.
    TermsService plain(QUrl(u"http://terms.example.test/"_s));
    EXPECT_EQ(termsFailureOf(plain), u"InvalidOperationException: Only https addresses may be "
                                     u"requested, not http://terms.example.test"_s);

    // An answer past the cap fails the load, naming the call; nothing of it is read.
    FakeHttpServer server;
    // The 17 MiB filler puts the body past the cap of 16777216 bytes, which is 16 MiB.
    FakeHttpResponse oversize = FakeHttpResponse::json(R"({"revision":"r1","text":")" +
                                                       QByteArray(17 * 1024 * 1024, 't') + R"("})");
    // Sent without a length, so the excess can be noticed only by counting the bytes as they
    // arrive.
    oversize.untilClose = true;
    server.enqueue(u"GET"_s, u"/api/v1/terms"_s, oversize);
    TermsService service(server.baseUrl());
    EXPECT_EQ(termsFailureOf(service), u"HttpRequestException: Answer too large on GET "
                                       u"/api/v1/terms: more than 16777216 bytes"_s);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(TermsService, NoAnswerWithinTheTimeOutIsACancellation)
{
    FakeHttpServer server;
    FakeHttpResponse late = FakeHttpResponse::json(R"({"revision":"r1","text":"Terms"})");
    // The server is not given the fake clock, so this delay does not run out when the test moves
    // time forward.
    late.delayMs = 60'000;
    server.enqueue(u"GET"_s, u"/api/v1/terms"_s, late);
    FakeClock clock;
    TermsService service(server.baseUrl(), TermsService::kTimeoutMs, &clock);

    // The three results are filled in by reference while the load runs. They are declared before
    // the runner and so are destroyed after it.
    std::optional<TermsInfo> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = test::detail::capture(service.loadAsync(), value, error, done);
    // Time moves only after the request has arrived, so what runs out is the wait for the answer.
    ASSERT_TRUE(server.waitForRequests(1));
    // One millisecond short of the limit must still be pending, and the next one must end the
    // load. Together the two steps pin the time-out to exactly kTimeoutMs.
    clock.advance(TermsService::kTimeoutMs - 1);
    EXPECT_FALSE(done);
    clock.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), TaskCanceledException);
}

} // namespace
} // namespace vexlane
