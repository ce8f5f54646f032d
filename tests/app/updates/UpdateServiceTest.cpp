// The update check and download against a loopback endpoint with a stand-in platform
// installer: which answers are offers, what the request carries, and how a package is
// streamed, checked and kept or deleted.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "UpdateFakes.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/updates/UpdateService.h"
#include "app/updates/UpdateVersion.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

// SHA-256 of "abc" (FIPS 180-2, appendix B.1).
constexpr char kAbcSha[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// SHA-256 of 300,000 "x" (Python's hashlib).
constexpr char kXsSha[] = "29927e273accc68286005017f7fa6e4f27bddb4db3083ff8b8d4c3667905b7fa";

// Shares one loopback server, one temporary folder and one settings object between the services of
// a test. The fields supported and clock are read when make runs, so a test has to set them before
// it builds its service.
class UpdateServiceTest : public ::testing::Test {
protected:
    // A known id, so the download tests can tell whether it was sent and to which host.
    UpdateServiceTest() { settings.record.installId = u"1a2b3c4d"_s; }

    /// A service over the fake endpoint (or `address`), running `running`.
    std::unique_ptr<UpdateService> make(QString running = u"1.6.0"_s,
                                        std::optional<QUrl> address = std::nullopt)
    {
        auto fake = std::make_unique<test::FakeUpdatePlatform>();
        // The service takes ownership of the fake below, and this plain pointer is what remains
        // for reading its records. It is valid only as long as the service from the same call, and
        // the next call replaces it.
        platform = fake.get();
        platform->supported = supported;
        UpdateService::Options options;
        // An empty address means the fake endpoint, so a service with no address at all cannot be
        // built through this helper.
        options.address = address ? address : std::optional<QUrl>(server.baseUrl());
        options.runningVersion = std::move(running);
        // Downloads land in the fixture's temporary folder, which is removed together with the
        // fixture.
        options.tempFolder = temp.path();
        options.clock = clock;
        return std::make_unique<UpdateService>(settings, Logger(u"App"_s), std::move(fake),
                                               std::move(options));
    }

    std::optional<UpdateInfo> check(const QByteArray& body, int status = 200,
                                    QString running = u"1.6.0"_s)
    {
        // The answer has to be queued before the check starts, since the service is awaited to its
        // end within this function.
        server.enqueue(u"GET"_s, u"/api/v1/update"_s, FakeHttpResponse::json(body, status));
        std::unique_ptr<UpdateService> service = make(std::move(running));
        return test::await(service->checkAsync());
    }

    /// Serves `body` as the package; `untilClose`: without a length.
    void servePackage(QByteArray body, bool untilClose = false)
    {
        FakeHttpResponse package;
        package.body = std::move(body);
        package.untilClose = untilClose;
        server.enqueue(u"GET"_s, u"/packages/Vexlane-1.7.0.msix"_s, package);
    }

    QString packageAddress(const char* path = "/packages/Vexlane-1.7.0.msix") const
    {
        // Resolves against the base address, so the result carries the port on which the fake
        // server is listening.
        return server.baseUrl().resolved(QUrl(QString::fromLatin1(path))).toString();
    }

    // An offer that downloads successfully when the package body is "abc". Tests change one field
    // at a time to produce a refusal; the fields not set here keep their defaults.
    UpdateInfo offer(QString sha = QString::fromLatin1(kAbcSha)) const
    {
        UpdateInfo info;
        info.version = u"1.7.0"_s;
        info.url = packageAddress();
        info.sha256 = std::move(sha);
        return info;
    }

    QString packagePath() const
    {
        // The download keeps its package in a folder named after the offered version, which is why
        // a version that is not one has to be refused before this path is built.
        return QDir(temp.path()).filePath(u"Vexlane-1.7.0-update/Vexlane-1.7.0.msix"_s);
    }

    // Downloads without a progress callback and gives the outcome as "Type: message". The returned
    // path is dropped, so tests that need it await the download themselves.
    QString failureOf(UpdateService& service, const UpdateInfo& info)
    {
        try {
            test::await(service.downloadAsync(info));
        } catch (const Error& e) {
            return e.typeName() + u": "_s + e.message();
        }
        return u"no failure"_s;
    }

    // Declared first and so destroyed last: the capture is still in place while the server and the
    // other members are taken down.
    ScopedLogCapture log;
    FakeHttpServer server;
    QTemporaryDir temp;
    test::MemorySettings settings;
    bool supported = true;
    Clock* clock = nullptr;
    // Not owned; null until make has run.
    test::FakeUpdatePlatform* platform = nullptr;
};

TEST_F(UpdateServiceTest, ANewerVersionIsOfferedWithEveryField)
{
    // The digest here is far too short to be real and still comes through unchanged. The check
    // passes the field on as it is, and a bad digest shows up only at the download.
    const std::optional<UpdateInfo> info =
        check(R"({"updateAvailable":true,"version":"1.7.0","url":"https://example.com/p.msix",)"
              R"("sha256":"AB12","size":52428800,"notes":{"en":"Faster"},"Supported":false})");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->updateAvailable);
    EXPECT_TRUE(info->supported) << "a member name of another case is skipped";
    EXPECT_EQ(info->version, u"1.7.0"_s);
    EXPECT_EQ(info->url, u"https://example.com/p.msix"_s);
    EXPECT_EQ(info->sha256, u"AB12"_s);
    EXPECT_EQ(info->size, 52428800);
    EXPECT_FALSE(info->disabled(u"1.6.0"_s));
}

TEST_F(UpdateServiceTest, WhichAnswersAreOffers)
{
    // The flag disabled is compared only when an offer is returned, so its value in the other rows
    // has no effect.
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        bool offered;
        bool disabled;
    };
    // Two questions decide each row: is the version newer than 1.6.0, and is supported false?
    // Either one makes the answer an offer. It disables the program only when supported is false
    // and the version is not newer: 1.7 with supported false is a required update, while "../../x"
    // cannot count as newer and so leaves the build switched off.
    const Case cases[] = {
        {"no content", 204, "", false, false},
        {"switched off at the running version", 200, R"({"supported":false,"version":"1.6.0"})",
         true, true},
        {"required with a newer version", 200, R"({"supported":false,"version":"1.7"})", true,
         false},
        {"running version, supported missing", 200, R"({"updateAvailable":true,"version":"1.6.0"})",
         false, false},
        {"older version", 200, R"({"version":"1.5.9"})", false, false},
        {"not a version, supported", 200, R"({"version":"1.5-beta"})", false, false},
        // A switched-off build is told so even when the version is missing or not one.
        {"not a version, switched off", 200, R"({"supported":false,"version":"../../x"})", true,
         true},
        {"no version, switched off", 200, R"({"supported":false})", true, true},
        {"null", 200, "null", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the rows, so it is emptied to let the last check speak for this row
        // alone.
        log.sink().clear();
        server.enqueue(u"GET"_s, u"/api/v1/update"_s, FakeHttpResponse::json(c.body, c.status));
        std::unique_ptr<UpdateService> service = make();
        const std::optional<UpdateInfo> info = test::await(service->checkAsync());
        EXPECT_EQ(info.has_value(), c.offered);
        if (info) {
            EXPECT_EQ(info->disabled(u"1.6.0"_s), c.disabled);
        }
        // An answer that offers nothing is a normal result and not a failed check, so it leaves no
        // warning.
        EXPECT_TRUE(log->messages(LogLevel::Warn).isEmpty());
    }
}

TEST_F(UpdateServiceTest, TheCheckAsksOnceWithPlatformVersionAndUserAgent)
{
    server.enqueue(u"GET"_s, u"/api/v1/update"_s, FakeHttpResponse::json({}, 204));
    // The blank and the slash in the version show the two encodings: the query has to carry them
    // as %20 and %2F, while the User-Agent keeps them as they are.
    std::unique_ptr<UpdateService> service = make(u"1.6.0 rc/1"_s);
    EXPECT_FALSE(test::await(service->checkAsync()));
    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, u"GET"_s);
    EXPECT_EQ(request.target, QByteArray("/api/v1/update?platform=win-x64&version=1.6.0%20rc%2F1"));
    const QString agent = QString::fromUtf8(request.header("User-Agent"));
    EXPECT_TRUE(agent.startsWith(u"Vexlane/1.6.0 rc/1 ("_s)) << agent.toStdString();
    EXPECT_TRUE(agent.endsWith(u")"_s));
    // The check leaves the installation id out even though the settings hold one; it goes with
    // downloads.
    EXPECT_FALSE(request.hasHeader("X-Vexlane-Install"));
}

TEST_F(UpdateServiceTest, NoRequestWithoutAnUpdatePathOrAnAddress)
{
    supported = false;
    std::unique_ptr<UpdateService> unsupported = make();
    EXPECT_FALSE(test::await(unsupported->checkAsync()));

    supported = true;
    // Built by hand because make would put the fake endpoint in place of a missing address. The
    // fake platform supports updates by default, so the missing address is the sole reason for no
    // request.
    UpdateService::Options options;
    options.address = std::nullopt;
    auto fake = std::make_unique<test::FakeUpdatePlatform>();
    UpdateService noAddress(settings, Logger(u"App"_s), std::move(fake), options);
    EXPECT_FALSE(test::await(noAddress.checkAsync()));

    // Plain http to another host is no address either.
    std::unique_ptr<UpdateService> plain = make(u"1.6.0"_s, QUrl(u"http://example.com/"_s));
    EXPECT_FALSE(test::await(plain->checkAsync()));

    EXPECT_TRUE(server.requests().isEmpty());
    // Having nowhere to ask is silent, unlike a check that was sent and failed.
    EXPECT_TRUE(log->messages(LogLevel::Warn).isEmpty());
}

TEST_F(UpdateServiceTest, FailedChecksAreAWarnAndNoOffer)
{
    // The padding alone is 16 * 1024 * 1024 = 16,777,216 bytes, exactly the cap, so the few
    // characters of JSON around it take the answer over.
    FakeHttpResponse oversize = FakeHttpResponse::json(R"({"version":"9.0","pad":")" +
                                                       QByteArray(16 * 1024 * 1024, 'a') + R"("})");
    oversize.untilClose = true;
    // The bodies that can be parsed name version 9.0, which is newer than the running one. If such
    // a failure were overlooked, an offer would come back and the test would notice.
    const struct {
        const char* name;
        FakeHttpResponse response;
        QString failure = {}; // the logged failure, when the test names it
    } cases[] = {
        {"server error", FakeHttpResponse::json(R"({"version":"9.0"})", 500)},
        {"not JSON", FakeHttpResponse::text("<html>busy</html>")},
        {"dropped", FakeHttpResponse::drop()},
        // Refused as every answer past its cap is, naming the call; nothing of it is read.
        {"past the answer cap", oversize,
         u"HttpRequestException: Answer too large on GET /api/v1/update: more than 16777216 "
         u"bytes"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.sink().clear();
        server.enqueue(u"GET"_s, u"/api/v1/update"_s, c.response);
        std::unique_ptr<UpdateService> service = make();
        EXPECT_FALSE(test::await(service->checkAsync()));
        // Comparing the whole list also checks that a failure is logged once and not again on its
        // way out.
        EXPECT_EQ(log->messages(LogLevel::Warn), QStringList{u"Update check failed."_s});
        if (!c.failure.isEmpty()) {
            // Guards the index below and shows that nothing else was logged at any level the
            // capture records.
            ASSERT_EQ(log->records().size(), 1u);
            EXPECT_EQ(log->records()[0].exception, c.failure);
        }
    }
}

TEST_F(UpdateServiceTest, AnAnswerAfterTheTimeOutIsNoOffer)
{
    FakeClock fake;
    // Set before make, which copies the pointer into the options. The fake is declared ahead of
    // the service and so outlives it.
    clock = &fake;
    FakeHttpResponse late = FakeHttpResponse::json(R"({"version":"9.0"})");
    late.delayMs = 60'000;
    server.enqueue(u"GET"_s, u"/api/v1/update"_s, late);
    std::unique_ptr<UpdateService> service = make();

    // The outer optional says whether the task delivered a result, the inner one whether that
    // result is an offer. A finished check without an offer is a filled outer optional around an
    // empty one.
    std::optional<std::optional<UpdateInfo>> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = test::detail::capture(service->checkAsync(), value, error, done);
    // The request has to be on its way before time moves, so that the limit runs out during the
    // wait for an answer.
    ASSERT_TRUE(server.waitForRequests(1));
    fake.advance(UpdateService::kCheckTimeoutMs - 1);
    FakeClock::settle();
    EXPECT_FALSE(done);
    fake.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    // The time-out ends as a result and not as an exception. Callers of the check see no offer,
    // and the cause stays in the log.
    EXPECT_FALSE(error);
    ASSERT_TRUE(value);
    EXPECT_FALSE(*value);
    const std::vector<LogRecord>& records = log->records();
    ASSERT_EQ(log->messages(LogLevel::Warn), QStringList{u"Update check failed."_s});
    EXPECT_EQ(records.back().logger, u"App"_s);
    // Both cancellation types are accepted, since the point is that the logged cause is a
    // cancellation and not a network or parsing error.
    EXPECT_TRUE(records.back().exception.startsWith(u"TaskCanceledException"_s) ||
                records.back().exception.startsWith(u"OperationCanceledException"_s))
        << records.back().exception.toStdString();
}

TEST(UpdateVersionTest, NewerComparesComponentByComponent)
{
    const struct {
        const char* remote;
        const char* running;
        bool newer;
    } cases[] = {
        {"1.2.0", "1.2", true}, // a missing component ranks lower
        {"1.2", "1.2.0", false},
        {"1.2.0.1", "1.2.0", true},
        {"1.2.0.0", "1.2.0.1", false},
        {"1.10", "1.9.9.9", true},
        {"2.0", "2.0", false},
        {"1.7", "not a version", false},
        {"1.5-beta", "1.0", false},
        {"1", "0.9", false},         // one number is not a version
        {"1.2.3.4.5", "1.0", false}, // nor are five
        {"1..2", "1.0", false},
        {" 1.2", "1.0", false},
        {"1.-2", "1.0", false},
        {"99999999999.0", "1.0", false}, // beyond a 32-bit component
        {"", "1.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + " vs " + c.running);
        EXPECT_EQ(
            UpdateVersion::isNewer(QString::fromLatin1(c.remote), QString::fromLatin1(c.running)),
            c.newer);
    }
}

TEST_F(UpdateServiceTest, ADownloadReportsFractionsAndKeepsTheVerifiedPackage)
{
    const QByteArray body(300'000, 'x');
    servePackage(body);
    std::unique_ptr<UpdateService> service = make();
    // The digest upper-cased: compared without regard to case.
    UpdateInfo info = offer(u"%1"_s.arg(QString::fromLatin1(kXsSha).toUpper()));
    // Dividing by this size would give fractions up to 300,000, so the checks below fail if it is
    // used.
    info.size = 1; // the response's length wins
    QList<double> reports;
    const QString path = test::await(
        service->downloadAsync(info, [&](double fraction) { reports.append(fraction); }));

    EXPECT_EQ(path, QFileInfo(packagePath()).absoluteFilePath());
    EXPECT_EQ(test::readFile(path), body);
    // The platform is asked once, and with the same path that the caller receives.
    EXPECT_EQ(platform->verified, QStringList{path});
    ASSERT_FALSE(reports.isEmpty());
    // 300,000 bytes in blocks of 81,920 take at least four: three full ones make 245,760 and leave
    // 54,240. Smaller network reads may produce more reports, hence a lower bound and no exact
    // count.
    EXPECT_GE(reports.size(), 4); // at most 81,920 bytes a block
    double previous = 0;
    for (const double fraction : reports) {
        // Strictly greater, so neither a repeated fraction nor a report of zero at the start is
        // accepted.
        EXPECT_GT(fraction, previous);
        // Turns the fraction back into bytes. The result must be a whole number, which shows that
        // the divisor was the true length; the small tolerance absorbs floating-point rounding.
        const double bytes = fraction * body.size();
        EXPECT_NEAR(bytes, std::round(bytes), 1e-6);
        EXPECT_LE(bytes - previous * body.size(), 81'920 + 1e-6);
        previous = fraction;
    }
    // Exact comparison works here, because the last report divides the length by itself.
    EXPECT_EQ(reports.last(), 1.0);
    // The installation id goes to the update endpoint's own host.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].header("X-Vexlane-Install"), QByteArray("1a2b3c4d"));
}

TEST_F(UpdateServiceTest, WithoutALengthTheSizeIsTheDenominatorAndZeroReportsNothing)
{
    // With no length in the response the announced size is the divisor. Zero gives nothing to
    // divide by, so no progress is reported; with 2 the three bytes of "abc" end at 3 / 2 = 1.5.
    // Both rounds use the same version and folder, so the second also downloads over the file left
    // by the first.
    for (const qint64 size : {qint64(0), qint64(2)}) {
        SCOPED_TRACE(size);
        servePackage("abc", true);
        std::unique_ptr<UpdateService> service = make();
        UpdateInfo info = offer();
        info.size = size;
        QList<double> reports;
        const QString path = test::await(
            service->downloadAsync(info, [&](double fraction) { reports.append(fraction); }));
        EXPECT_EQ(test::readFile(path), QByteArray("abc"));
        if (size == 0) {
            EXPECT_TRUE(reports.isEmpty());
        } else {
            ASSERT_FALSE(reports.isEmpty());
            EXPECT_EQ(reports.last(), 1.5); // a longer body than announced is not clamped
        }
    }
}

TEST_F(UpdateServiceTest, AChecksumMismatchDeletesThePackage)
{
    // An empty digest is a mismatch like any other and not a request to skip the check.
    const struct {
        const char* name;
        QString sha;
    } cases[] = {
        {"empty", QString()},
        {"another digest", QString(64, u'0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        servePackage("abc");
        std::unique_ptr<UpdateService> service = make();
        EXPECT_EQ(failureOf(*service, offer(c.sha)),
                  u"InvalidOperationException: Installer checksum does not match: expected "_s +
                      c.sha + u", got "_s + QString::fromLatin1(kAbcSha) + u"."_s);
        EXPECT_FALSE(QFile::exists(packagePath()));
        // The checksum comes first: a package that fails it is deleted without the platform being
        // asked about it.
        EXPECT_TRUE(platform->verified.isEmpty());
    }
}

TEST_F(UpdateServiceTest, AFailedVerificationDeletesThePackageAndPassesItsError)
{
    servePackage("abc");
    std::unique_ptr<UpdateService> service = make();
    // Set after make, because that call creates the fake which platform points to.
    platform->verifyFailure = u"The update package declares no publisher."_s;
    EXPECT_EQ(failureOf(*service, offer()),
              u"InvalidOperationException: The update package declares no publisher."_s);
    // One recorded call shows that the package had passed its checksum and was refused by the
    // platform afterwards.
    EXPECT_EQ(platform->verified.size(), 1);
    EXPECT_FALSE(QFile::exists(packagePath()));
}

TEST_F(UpdateServiceTest, RefusedDownloadsSendNothingOrFail)
{
    // One service takes all the refusals in turn, so a refused download must leave it fit for the
    // next one.
    std::unique_ptr<UpdateService> service = make();
    UpdateInfo relative = offer();
    relative.url = u"/packages/Vexlane-1.7.0.msix"_s;
    EXPECT_TRUE(failureOf(*service, relative)
                    .startsWith(u"InvalidOperationException: An invalid request URI"_s));
    UpdateInfo empty = offer();
    empty.url.clear();
    EXPECT_TRUE(failureOf(*service, empty)
                    .startsWith(u"InvalidOperationException: An invalid request URI"_s));
    // Plain http to another host is refused before anything is sent, as every request is.
    UpdateInfo plain = offer();
    plain.url = u"http://example.com/packages/Vexlane-1.7.0.msix"_s;
    EXPECT_EQ(failureOf(*service, plain),
              u"InvalidOperationException: Only https addresses may be requested, not "
              u"http://example.com"_s);
    // A version that is not one never becomes a folder or file name.
    UpdateInfo escaping = offer();
    escaping.version = u"../../evil"_s;
    EXPECT_EQ(failureOf(*service, escaping),
              u"InvalidOperationException: The offered version '../../evil' is not a version."_s);
    // Asserts for the four refusals together that none of them reached the server. The 404 case
    // follows later because it does need a request.
    EXPECT_TRUE(server.requests().isEmpty());
    // The three offers of version 1.7.0 share one folder name, so a single entry means that the
    // version "../../evil" added nothing here.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1)
        << "only the folder of the relative and empty addresses' version";

    server.enqueue(u"GET"_s, u"/packages/Vexlane-1.7.0.msix"_s,
                   FakeHttpResponse::text("gone", 404));
    EXPECT_TRUE(failureOf(*service, offer()).startsWith(u"HttpRequestException: "_s));
    // A failed status ends the download before there is a package to verify.
    EXPECT_TRUE(platform->verified.isEmpty());
}

TEST_F(UpdateServiceTest, TheInstallationIdStaysOffOtherHosts)
{
    servePackage("abc");
    // The endpoint is named by its address, the package by the name "localhost".
    std::unique_ptr<UpdateService> service = make();
    UpdateInfo info = offer();
    QUrl other(info.url);
    // Replaces the host and keeps the port, so the request still reaches the same fake server. The
    // hosts are thus told apart by their names, not by the machine they lead to.
    other.setHost(u"localhost"_s);
    info.url = other.toString();
    test::await(service->downloadAsync(info));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests()[0].hasHeader("X-Vexlane-Install"));
}

TEST_F(UpdateServiceTest, TheInstallationIdIsNotCarriedAlongARedirectToAnotherHost)
{
    // The endpoint is named by its address; "localhost" is another host.
    QUrl elsewhere = server.baseUrl();
    elsewhere.setHost(u"localhost"_s);
    // The second row is the control: a redirect that stays on the host keeps the id. Without it, a
    // service that dropped the header on any redirect would pass too.
    struct Case {
        const char* name;
        QByteArray location;
        QByteArray landing;
        bool idAtLanding;
    } cases[] = {
        {"another host", elsewhere.resolved(QUrl(u"/cdn/p.msix"_s)).toEncoded(), "/cdn/p.msix",
         false},
        {"the same host, relative", "/mirror/p.msix", "/mirror/p.msix", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpResponse moved;
        moved.status = 302;
        // One row gives an absolute address and the other just a path, which has to be resolved
        // against the address of the first request.
        moved.headers.append({"Location", c.location});
        server.enqueue(u"GET"_s, u"/packages/Vexlane-1.7.0.msix"_s, moved);
        FakeHttpResponse package;
        package.body = "abc";
        server.enqueue(u"GET"_s, QString::fromLatin1(c.landing), package);
        // The server's list grows over both rows, so positions are counted from here: in the
        // second row before is 2, the first request stands at index 2 and the landing at 3.
        const qsizetype before = server.requests().size();

        std::unique_ptr<UpdateService> service = make();
        const QString path = test::await(service->downloadAsync(offer()));
        EXPECT_EQ(test::readFile(path), QByteArray("abc"));
        ASSERT_EQ(server.requests().size(), before + 2);
        const FakeHttpRequest& first = server.requests()[before];
        const FakeHttpRequest& landing = server.requests()[before + 1];
        EXPECT_EQ(first.header("X-Vexlane-Install"), QByteArray("1a2b3c4d"));
        // Proves that the second request is the redirect's target, so the header checks look at
        // the right one.
        EXPECT_EQ(landing.target, c.landing);
        EXPECT_EQ(landing.hasHeader("X-Vexlane-Install"), c.idAtLanding);
        // The redirected request keeps its other header, so what is missing on the other host is
        // the id and not the headers as a whole.
        EXPECT_TRUE(landing.hasHeader("User-Agent"));
    }
}

} // namespace
} // namespace vexlane
