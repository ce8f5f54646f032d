// The telemetry service against a loopback fake of the telemetry endpoint: which answers
// deliver a batch, the queue file, the flush gate, the body on the wire, crash
// de-duplication, wallet prefixes, and a build without an address.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <QFile>
#include <QRegularExpression>

#include "../AppDataFolder.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/RefusedPort.h"
#include "MemorySettings.h"
#include "app/AppInfo.h"
#include "app/AppPaths.h"
#include "app/MakerAddresses.h"
#include "app/diagnostics/CrashGuard.h"
#include "app/diagnostics/CrashSignature.h"
#include "app/diagnostics/OsName.h"
#include "app/diagnostics/TelemetryJson.h"
#include "app/diagnostics/TelemetryKinds.h"
#include "app/diagnostics/TelemetryService.h"
#include "app/services/AppServices.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace vexlane {
namespace {

// Drives a real TelemetryService against a scripted local server and judges it by what can be seen
// from outside: the requests received, the queue file and the settings record. A typical test sets
// up answers and perhaps an old queue file, makes a service, tracks events or reports crashes,
// then calls flushAsync to send or persist to store. Server, settings and queue file are shared by
// all services within a test, so request counts add up and batches left in the file are picked up
// by the next flush.
constexpr auto kPath = "/api/v1/telemetry";

// Wraps the exception without throwing it. As the type is the same in each call, failures with
// different messages share one crash signature, which the de-duplication tests rely on.
std::exception_ptr failure(const QString& message)
{
    return std::make_exception_ptr(TimeoutException(message));
}

// A batch as an earlier run would have left it. The session tells batches apart in the body, while
// version and platform show up in the request's query.
PendingBatch queuedBatch(const QString& session, const QString& version = u"1.2.3"_s,
                         const QString& platform = u"win-x64"_s)
{
    PendingBatch batch;
    batch.version = version;
    batch.platform = platform;
    batch.body.install = u"0badf00d"_s;
    batch.body.session = session;
    TelemetryEvent event;
    event.seq = 1;
    event.at = QDateTime(QDate(2024, 4, 30), QTime(8, 0), Qt::UTC);
    event.kind = u"start"_s;
    batch.body.events.append(event);
    return batch;
}

class TelemetryServiceTest : public test::AppDataFolder {
protected:
    // The service works on the fixture's own settings object, so tests can read what it changed
    // there and count its saves.
    std::unique_ptr<TelemetryService> make(std::optional<QUrl> endpoint, Clock* clock = nullptr)
    {
        return std::make_unique<TelemetryService>(settings, std::move(endpoint), clock);
    }
    std::unique_ptr<TelemetryService> make() { return make(server.baseUrl()); }

    static QString queueFile() { return AppPaths::telemetryFile(); }
    static bool queueExists() { return QFile::exists(queueFile()); }
    // A missing file and one that cannot be parsed both give an empty list; use queueExists to
    // tell them apart.
    static QList<PendingBatch> queued()
    {
        if (!queueExists())
            return {};
        return parseJson<QList<PendingBatch>>(QByteArrayView(readBytes(queueFile())),
                                              TelemetryJsonContext::options())
            .value_or(QList<PendingBatch>());
    }
    static void writeQueue(const QList<PendingBatch>& batches)
    {
        writeBytes(queueFile(), toJson(batches, TelemetryJsonContext::options()));
    }
    // A body that fails to parse becomes a default batch instead of being skipped, so index i here
    // still belongs to request i of the server.
    QList<TelemetryBatch> bodiesSent() const
    {
        QList<TelemetryBatch> out;
        for (const fakes::FakeHttpRequest& r : server.requests())
            out.append(
                parseJson<TelemetryBatch>(QByteArrayView(r.body), TelemetryJsonContext::options())
                    .value_or(TelemetryBatch()));
        return out;
    }
    // A standing answer for every POST to the path, where enqueue supplies a single one. The
    // handler outlives this call, hence the captures by value.
    void answerAll(int status, int delayMs = 0)
    {
        server.on(u"POST"_s, QString::fromLatin1(kPath), [status, delayMs](const auto&) {
            fakes::FakeHttpResponse r = fakes::FakeHttpResponse::json("{}", status);
            r.delayMs = delayMs;
            return r;
        });
    }

    test::MemorySettings settings;
    fakes::FakeHttpServer server;
};

// Success codes settle a batch, and so do 400 and 413; after 404, 429 or 500 it goes to the queue
// file for a later flush.
TEST_F(TelemetryServiceTest, TheAnswerDecidesWhetherABatchIsKept)
{
    const std::pair<int, bool> cases[] = {
        {200, true}, {204, true},  {299, true},  {400, true},
        {413, true}, {404, false}, {429, false}, {500, false},
    };
    const std::unique_ptr<TelemetryService> service = make();
    for (const auto& [status, delivered] : cases) {
        SCOPED_TRACE(status);
        // A batch kept by the previous case would be sent first by this flush. After the 404 case,
        // for example, the 429 case would then see two requests instead of one.
        QFile::remove(queueFile());
        const qsizetype before = server.requests().size();
        server.enqueue(u"POST"_s, QString::fromLatin1(kPath),
                       fakes::FakeHttpResponse::json("{}", status));
        service->track(TelemetryKind::Start);
        test::await(service->flushAsync(5s));
        // Exactly one more request also shows that a refused batch is not retried within the same
        // flush.
        EXPECT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(queueExists(), !delivered);
        if (!delivered) {
            const QList<PendingBatch> kept = queued();
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(kept[0].body.events.size(), 1);
        }
    }
}

TEST_F(TelemetryServiceTest, NoAnswerKeepsTheBatchAndLogsWhy)
{
    const fakes::RefusedPort refused;
    const QUrl closed(refused.url(u"http"_s));

    struct Case {
        const char* name;
        // A function, so that an answer is put on the server only when its case is reached.
        std::function<QUrl()> endpoint;
        QString failure = {}; // the logged failure, when the test names it
        /// How long the flush may take: short only where the answer is meant to be late, so
        /// that 16 MB on a loaded machine still reach the cap before the flush gives up.
        std::chrono::milliseconds flushFor = 10s;
    };
    const Case cases[] = {
        {"refused", [&] { return closed; }},
        // Refused as every answer past its cap is, naming the call.
        {"answer past the cap",
         [&] {
             server.enqueue(u"POST"_s, QString::fromLatin1(kPath),
                            fakes::FakeHttpResponse::json(QByteArray(16 * 1024 * 1024 + 1, ' ')));
             return server.baseUrl();
         },
         u"HttpRequestException: Answer too large on POST "_s + QString::fromLatin1(kPath) +
             u": more than 16777216 bytes"_s},
        {"dropped",
         [&] {
             server.enqueue(u"POST"_s, QString::fromLatin1(kPath), fakes::FakeHttpResponse::drop());
             return server.baseUrl();
         }},
        {"slow",
         [&] {
             // Ten times the 300 ms this flush is given, so the flush ends long before the answer
             // arrives.
             fakes::FakeHttpResponse late = fakes::FakeHttpResponse::json("{}", 200);
             late.delayMs = 3000;
             server.enqueue(u"POST"_s, QString::fromLatin1(kPath), late);
             return server.baseUrl();
         },
         {},
         300ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(queueFile());
        ScopedLogCapture log(LogLevel::Debug);
        // A new service per case, since the endpoint is fixed when the service is made. The log
        // capture is already in place and sees everything from construction on.
        const std::unique_ptr<TelemetryService> service = make(c.endpoint());
        service->track(TelemetryKind::Start);
        test::await(service->flushAsync(c.flushFor));
        EXPECT_EQ(queued().size(), 1);
        EXPECT_TRUE(log->contains(u"Telemetry batch was not delivered."_s));
        if (!c.failure.isEmpty()) {
            QStringList failures;
            // Looks through all the records, so the test does not depend on which of them carries
            // the exception.
            for (const LogRecord& record : log->records())
                failures.append(record.exception);
            EXPECT_TRUE(failures.contains(c.failure)) << failures.join(u'\n').toStdString();
        }
    }
    // The dropped batch was not sent a second time within its flush.
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(TelemetryServiceTest, NothingToSendSendsNothingAndWritesNothing)
{
    // Making the service stores a new install id, but in the in-memory settings, so the disk stays
    // untouched.
    const std::unique_ptr<TelemetryService> service = make();
    test::await(service->flushAsync(5s));
    service->persist();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(queueExists());
    EXPECT_FALSE(QFile::exists(dataFolder())); // not even the folder
}

TEST_F(TelemetryServiceTest, QueuedBatchesGoFirstAndTheFileGoesWhenAllAreDelivered)
{
    // Two versions, so the queries below prove that a stored batch goes out under the version that
    // recorded it and not under the running one.
    writeQueue({queuedBatch(u"ses_old1"_s), queuedBatch(u"ses_old2"_s, u"1.2.4"_s)});
    answerAll(200);
    const std::unique_ptr<TelemetryService> service = make();
    service->track(TelemetryKind::Start);
    test::await(service->flushAsync(5s));

    const QList<fakes::FakeHttpRequest>& sent = server.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].rawQuery, "platform=win-x64&version=1.2.3");
    EXPECT_EQ(sent[1].rawQuery, "platform=win-x64&version=1.2.4");
    // The batch of this run comes last and carries the real platform and version, encoded here
    // because a version may contain characters a query cannot hold as they are.
    EXPECT_EQ(sent[2].rawQuery, "platform=" + TelemetryService::platformSlug().toLatin1() +
                                    "&version=" + QUrl::toPercentEncoding(AppInfo::version()));
    const QList<TelemetryBatch> bodies = bodiesSent();
    EXPECT_EQ(bodies[0].session, u"ses_old1"_s);
    EXPECT_EQ(bodies[1].session, u"ses_old2"_s);
    EXPECT_EQ(bodies[2].session, service->sessionId());
    EXPECT_FALSE(queueExists());
}

// Twenty stored batches and a new one make 21. All are tried even though each fails, then the
// oldest is given up to get back to twenty.
TEST_F(TelemetryServiceTest, TheQueueKeepsTheNewestTwentyBatches)
{
    QList<PendingBatch> old;
    // Pads the number to two digits, giving ses_01 to ses_20.
    for (int i = 1; i <= 20; ++i)
        old.append(queuedBatch(u"ses_%1"_s.arg(i, 2, 10, QChar(u'0'))));
    writeQueue(old);
    answerAll(500);
    const std::unique_ptr<TelemetryService> service = make();
    service->track(TelemetryKind::Start);
    test::await(service->flushAsync(5s));

    EXPECT_EQ(server.requests().size(), 21);
    const QList<PendingBatch> kept = queued();
    ASSERT_EQ(kept.size(), 20);
    // ses_01 is gone, so each stored batch moved down one place: ses_20 is at index 18 and the new
    // batch at 19.
    EXPECT_EQ(kept.first().body.session, u"ses_02"_s);
    EXPECT_EQ(kept[18].body.session, u"ses_20"_s);
    EXPECT_EQ(kept.last().body.session, service->sessionId());
}

// The first flush holds the gate while its answer is delayed by 1500 ms. The second may wait only
// 100 ms, so it returns without sending and without losing its event.
TEST_F(TelemetryServiceTest, AFlushThatCannotTakeTheGateInTimeGivesUp)
{
    answerAll(200, 1500);
    const std::unique_ptr<TelemetryService> service = make();
    service->track(TelemetryKind::Start);
    // Declared before the running flush that writes to them, so they are destroyed after it.
    std::exception_ptr startError;
    bool startDone = false;
    auto start = test::detail::captureVoid(service->flushAsync(5s), startError, startDone);
    // Once the request has arrived, the first flush is known to hold the gate. Without this wait
    // the second flush might get there first.
    ASSERT_TRUE(test::spinUntil([&] { return !server.requests().isEmpty(); }));

    service->track(TelemetryKind::Exit);
    test::await(service->flushAsync(100ms));
    // Proves that the second flush returned while the first was still waiting, and not because the
    // gate had come free.
    EXPECT_FALSE(startDone);
    EXPECT_EQ(server.requests().size(), 1);

    ASSERT_TRUE(test::spinUntil([&] { return startDone; }));
    EXPECT_FALSE(startError);
    EXPECT_FALSE(queueExists());
    // The exit event never left memory.
    service->persist();
    const QList<PendingBatch> kept = queued();
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(kept[0].body.events.size(), 1);
    EXPECT_EQ(kept[0].body.events[0].kind, u"exit"_s);
    // Numbering runs on across batches: the start event took 1 and has already been delivered.
    EXPECT_EQ(kept[0].body.events[0].seq, 2);
}

TEST_F(TelemetryServiceTest, TheBodyAndAddressOnTheWire)
{
    // 120 ms is written as ".12" on the wire, without the trailing zero.
    FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(13, 0, 0, 120), Qt::UTC));
    // Set before the service is made, because the constructor creates an install id of its own
    // when there is none.
    settings.record.installId = u"abcd1234"_s;
    settings.record.lastStock = StockType::Polymarket;
    settings.record.telemetryMine = true;
    answerAll(200);
    const std::unique_ptr<TelemetryService> service = make(server.baseUrl(), &clock);
    // Only the first ten characters are kept, in lower case: 0XAbCdEf01... becomes 0xabcdef01.
    service->identify(u"0XAbCdEf0123456789abcdef0123456789abcdef"_s);
    service->track(TelemetryKind::Start);
    service->track(TelemetryKind::Login);
    test::await(service->flushAsync(5s));

    ASSERT_EQ(server.requests().size(), 1);
    const fakes::FakeHttpRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, u"POST"_s);
    EXPECT_EQ(request.path, u"/api/v1/telemetry"_s);
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");

    // The machine's own description goes out as it is; keep it plain so the bytes can be
    // written out here.
    const QString os = OsName::runtime();
    ASSERT_TRUE(QRegularExpression(u"^[A-Za-z0-9 ._()/-]*$"_s).match(os).hasMatch())
        << os.toStdString();
    // Compared byte for byte, so the order of members and the spelling of times are part of the
    // check. Reordering fields in the record makes this fail.
    const QByteArray expected =
        R"({"install":"abcd1234","session":")" + service->sessionId().toLatin1() +
        R"(","wallet":"0xabcdef01","os":")" + os.toLatin1() + R"(","arch":")" +
        TelemetryService::architecture().toLatin1() +
        R"(","stock":"polymarket","channel":"release","mine":true,"events":[)"
        R"({"seq":1,"at":"2024-05-01T13:00:00.12Z","kind":"start"},)"
        R"({"seq":2,"at":"2024-05-01T13:00:00.12Z","kind":"login"}],"crashes":[]})";
    EXPECT_EQ(request.body, expected);
}

// Checks the query before any decoding. The space becomes %20, the slash %2F, the plus %2B and the
// accented letter its two UTF-8 bytes, while the tilde stays as it is.
TEST_F(TelemetryServiceTest, PlatformAndVersionArePercentEncoded)
{
    writeQueue({queuedBatch(u"ses_a"_s, u"1.0+beta~1"_s, u"win x64/\u00e9"_s)});
    answerAll(200);
    const std::unique_ptr<TelemetryService> service = make();
    test::await(service->flushAsync(5s));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].rawQuery, "platform=win%20x64%2F%C3%A9&version=1.0%2Bbeta~1");
}

// Writing puts unset values out as null and whole seconds without a fraction. Reading is lenient
// about what is there but strict about the spelling of names.
TEST_F(TelemetryServiceTest, RecordsReadAndWriteAsTheWireHasThem)
{
    PendingBatch batch;
    batch.version = u"1.6.0"_s;
    batch.platform = u"win-x64"_s;
    batch.body.install = u"abcd1234"_s;
    batch.body.session = u"ses_aaaqeayeaudaocaj"_s;
    TelemetryCrash crash;
    crash.at = QDateTime(QDate(2024, 5, 1), QTime(13, 0), Qt::UTC);
    crash.kind = u"TimeoutException"_s;
    crash.origin = u"ui"_s;
    crash.signature = u"7rhca74rxff7cmiu"_s;
    batch.body.crashes.append(crash);
    const QByteArray expected =
        R"({"version":"1.6.0","platform":"win-x64","body":{"install":"abcd1234",)"
        R"("session":"ses_aaaqeayeaudaocaj","wallet":null,"os":null,"arch":null,"stock":null,)"
        R"("channel":"release","mine":false,"events":[],"crashes":[{"at":"2024-05-01T13:00:00Z",)"
        R"("kind":"TimeoutException","origin":"ui","signature":"7rhca74rxff7cmiu",)"
        R"("frames":null,"count":1}]}})";
    EXPECT_EQ(toJson(batch, TelemetryJsonContext::options()), expected);

    // Unknown members are skipped, missing ones keep their defaults, names match as written.
    const std::optional<TelemetryBatch> read = parseJson<TelemetryBatch>(
        QByteArrayView(R"({"Install":"x","session":"s","extra":[1,2],"crashes":[{"kind":"K"}]})"),
        TelemetryJsonContext::options());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->install, QString());
    EXPECT_EQ(read->session, u"s"_s);
    EXPECT_EQ(read->channel, u"release"_s);
    ASSERT_EQ(read->crashes.size(), 1);
    EXPECT_EQ(read->crashes[0].count, 1);

    EXPECT_EQ(TelemetryKinds::name(TelemetryKind::Start), u"start"_s);
    EXPECT_EQ(TelemetryKinds::name(TelemetryKind::Login), u"login"_s);
    EXPECT_EQ(TelemetryKinds::name(TelemetryKind::Exit), u"exit"_s);
    // A value outside the enum gives an empty name, not that of some other kind.
    EXPECT_EQ(TelemetryKinds::name(static_cast<TelemetryKind>(7)), QString());
}

TEST_F(TelemetryServiceTest, AnUnreadableQueueFileCountsAsEmpty)
{
    // Stays on disk until there is something to store: the first flush has nothing to send and
    // leaves it alone, the second fails to deliver and replaces it with a proper queue.
    writeBytes(queueFile(), "not json{");
    answerAll(500);
    const std::unique_ptr<TelemetryService> service = make();
    {
        // Opened after the service is made, so the first record comes from the flush and not from
        // construction.
        ScopedLogCapture log(LogLevel::Debug);
        test::await(service->flushAsync(5s));
        ASSERT_FALSE(log->records().empty());
        EXPECT_EQ(log->records().front().level, LogLevel::Debug);
        EXPECT_EQ(log->records().front().message,
                  u"Could not read queued telemetry; starting clean."_s);
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(readBytes(queueFile()), "not json{"); // nothing to send: left as it was

    service->track(TelemetryKind::Start);
    test::await(service->flushAsync(5s));
    const QList<PendingBatch> kept = queued();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].body.session, service->sessionId());
}

// The settings map signature@version to the UTC date of the last report. A crash is recorded when
// its key is absent or holds another date.
TEST_F(TelemetryServiceTest, ACrashIsRecordedOncePerUtcDayAndVersion)
{
    FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(23, 0), Qt::UTC));
    const std::unique_ptr<TelemetryService> service = make(server.baseUrl(), &clock);
    const QString key =
        CrashSignature::describe(failure(u"a"_s)).signature + u'@' + AppInfo::version();
    // Taken after construction, which may itself save a new install id.
    const int savesBefore = settings.saves;

    service->report(failure(u"first"_s), u"ui"_s);
    // Neither the text nor the origin is part of the key, so this report is dropped: no second
    // entry, no second save.
    service->report(failure(u"second, other text"_s), u"task"_s);
    EXPECT_EQ(settings.record.reportedCrashes.size(), 1);
    EXPECT_EQ(*settings.record.reportedCrashes.find(key), u"2024-05-01"_s);
    EXPECT_EQ(settings.saves, savesBefore + 1);

    // 23:00 plus 7,200,000 ms crosses midnight, so the date stored under the key no longer
    // matches.
    clock.advance(2 * 3600 * 1000); // 01:00 the next UTC day
    service->report(failure(u"again"_s), u"ui"_s);
    EXPECT_EQ(*settings.record.reportedCrashes.find(key), u"2024-05-02"_s);

    // Recorded under another version only: this version records it again.
    settings.record.reportedCrashes.clear();
    // Carries today's date, so only the version part of the key can make the next report count as
    // new.
    settings.record.reportedCrashes.insert(
        CrashSignature::describe(failure(u"a"_s)).signature + u"@0.0.1"_s, u"2024-05-02"_s);
    service->report(failure(u"after an update"_s), u"background"_s);
    EXPECT_EQ(settings.record.reportedCrashes.size(), 2);

    service->persist();
    const QList<PendingBatch> kept = queued();
    ASSERT_EQ(kept.size(), 1);
    const QList<TelemetryCrash>& crashes = kept[0].body.crashes;
    // Four reports less the same-day repeat. The repeat does not raise the count of the first
    // crash either, which stays 1.
    ASSERT_EQ(crashes.size(), 3);
    EXPECT_EQ(crashes[0].origin, u"ui"_s);
    EXPECT_EQ(crashes[0].kind, u"TimeoutException"_s);
    EXPECT_EQ(crashes[0].at, QDateTime(QDate(2024, 5, 1), QTime(23, 0), Qt::UTC));
    EXPECT_EQ(crashes[0].count, 1);
    EXPECT_EQ(crashes[2].origin, u"background"_s);
}

TEST_F(TelemetryServiceTest, OldCrashDatesArePrunedOnlyAboveSixtyFour)
{
    const QDateTime now(QDate(2024, 5, 20), QTime(10, 0), Qt::UTC); // cut-off 2024-05-13
    OrderedMap<QString, QString> full;
    // All of these are long past the cut-off, yet 64 entries are still within the limit and none
    // is removed.
    for (int i = 0; i < 64; ++i)
        full.insert(u"old%1@1.0.0"_s.arg(i), u"2024-01-01"_s);
    TelemetryService::prune(full, now);
    EXPECT_EQ(full.size(), 64);

    OrderedMap<QString, QString> over;
    for (int i = 0; i < 60; ++i)
        over.insert(u"old%1@1.0.0"_s.arg(i), u"2024-01-01"_s);
    // The two sides of the cut-off: eight days old goes, exactly seven days old stays. With 60
    // old, these two and three new ones the map holds 65 entries, just enough to prune.
    over.insert(u"eight@1.0.0"_s, u"2024-05-12"_s);
    over.insert(u"seven@1.0.0"_s, u"2024-05-13"_s);
    for (int i = 0; i < 3; ++i)
        over.insert(u"new%1@1.0.0"_s.arg(i), u"2024-05-20"_s);
    TelemetryService::prune(over, now);
    // Four are left, still in the order they were inserted.
    EXPECT_EQ(over.keys(), (std::vector<QString>{u"seven@1.0.0"_s, u"new0@1.0.0"_s, u"new1@1.0.0"_s,
                                                 u"new2@1.0.0"_s}));

    // A report that makes the 65th entry prunes.
    FakeClock clock(now);
    settings.record.reportedCrashes = full;
    const std::unique_ptr<TelemetryService> service = make(server.baseUrl(), &clock);
    service->report(failure(u"x"_s), u"ui"_s);
    // All 64 old entries went at once and only the new crash remains; pruning does not stop at the
    // limit.
    EXPECT_EQ(settings.record.reportedCrashes.size(), 1);
}

// The steps run on one service, so each expected prefix is the state after all steps so far. A
// valid wallet replaces the prefix, while an unusable one, even an empty one, leaves the earlier
// prefix in place.
TEST_F(TelemetryServiceTest, IdentifyKeepsAWalletPrefixAndIgnoresAnythingElse)
{
    const std::unique_ptr<TelemetryService> service = make();
    // A prefix needs ten characters, 0x and eight digits. The first entry has nine, and as nothing
    // was set before it, the wallet stays unset.
    const std::pair<QString, std::optional<QString>> steps[] = {
        {u"0x1234567"_s, std::nullopt}, // too short
        {u"0XAbCdEf0123456789"_s, u"0xabcdef01"_s},
        {u"0xabcdef0"_s, u"0xabcdef01"_s},          // 9 characters
        {u"someone_on_betfair"_s, u"0xabcdef01"_s}, // a user name
        {QString(), u"0xabcdef01"_s},
        {u"0x99999999ffff"_s, u"0x99999999"_s},
    };
    for (const auto& [wallet, prefix] : steps) {
        SCOPED_TRACE(wallet.toStdString());
        // Leaves only this step's batch in the file, so the single one read back carries the
        // wallet under test.
        QFile::remove(queueFile());
        service->identify(wallet);
        service->track(TelemetryKind::Login);
        service->persist();
        const QList<PendingBatch> kept = queued();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].body.wallet, prefix);
    }
}

TEST_F(TelemetryServiceTest, SwitchedOffRecordsNothingButStillSendsWhatWasQueued)
{
    const std::unique_ptr<TelemetryService> service = make();
    EXPECT_TRUE(service->enabled());
    service->setEnabled(false);
    // Repeating the same value does not save again, which the count of two below depends on.
    service->setEnabled(false);
    EXPECT_FALSE(settings.record.telemetry);
    EXPECT_EQ(settings.saves, 2); // the new install id, then the switch

    service->track(TelemetryKind::Start);
    service->report(failure(u"x"_s), u"ui"_s);
    service->persist();
    EXPECT_FALSE(queueExists());
    EXPECT_TRUE(settings.record.reportedCrashes.isEmpty());

    // Written after the switch, as if left by an earlier run: switching off stops recording, not
    // delivery.
    writeQueue({queuedBatch(u"ses_old"_s)});
    answerAll(200);
    test::await(service->flushAsync(5s));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(queueExists());
}

// Three ways to be without a usable address: none at all, plain http to a host elsewhere, and a
// scheme other than http even on loopback. The queue file must come through all of them byte for
// byte.
TEST_F(TelemetryServiceTest, WithoutAnAddressNothingIsRecordedStoredOrSent)
{
    const QByteArray leftOver =
        toJson(QList<PendingBatch>{queuedBatch(u"ses_old"_s)}, TelemetryJsonContext::options());
    writeBytes(queueFile(), leftOver);
    answerAll(200);
    const std::optional<QUrl> offs[] = {std::nullopt, QUrl(u"http://example.com/"_s),
                                        QUrl(u"ftp://127.0.0.1/"_s)};
    for (const std::optional<QUrl>& endpoint : offs) {
        SCOPED_TRACE(endpoint ? endpoint->toString().toStdString() : "none");
        // Cleared for each pass, to show that even an inactive service creates an install id, of
        // eight characters.
        settings.record.installId.reset();
        const std::unique_ptr<TelemetryService> service = make(endpoint);
        EXPECT_FALSE(service->isActive());
        EXPECT_EQ(settings.record.installId.value_or(QString()).size(), 8);
        service->identify(u"0xabcdef0123"_s);
        service->track(TelemetryKind::Start);
        service->report(failure(u"x"_s), u"ui"_s);
        service->persist();
        test::await(service->flushAsync(5s));
        EXPECT_TRUE(settings.record.reportedCrashes.isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(readBytes(queueFile()), leftOver);
}

// The crash itself is taken on the calling thread, but the settings change waits for the event
// loop of the service's thread, which here is the test's.
TEST_F(TelemetryServiceTest, CrashesFromOtherThreadsChangeSettingsOnlyOnTheServiceThread)
{
    const std::unique_ptr<TelemetryService> service = make();
    std::thread([&] { service->report(failure(u"worker"_s), u"background"_s); }).join();
    // The report has returned by now, yet the record is empty because this thread has not run its
    // event loop since.
    EXPECT_TRUE(settings.record.reportedCrashes.isEmpty());
    ASSERT_TRUE(test::spinUntil([&] { return !settings.record.reportedCrashes.isEmpty(); }));

    // Going down: the crash is queued at once and no setting is touched.
    settings.record.reportedCrashes.clear();
    std::thread([&] {
        service->report(std::make_exception_ptr(std::logic_error("bad")), u"fatal"_s);
        service->persist();
    }).join();
    EXPECT_TRUE(settings.record.reportedCrashes.isEmpty());
    const QList<PendingBatch> kept = queued();
    ASSERT_EQ(kept.size(), 1);
    // The worker's crash was still in memory, so the persist on the dying thread stores both, in
    // the order reported.
    ASSERT_EQ(kept[0].body.crashes.size(), 2);
    EXPECT_EQ(kept[0].body.crashes[0].origin, u"background"_s);
    EXPECT_EQ(kept[0].body.crashes[1].origin, u"fatal"_s);
    EXPECT_EQ(kept[0].body.crashes[1].kind, u"logic_error"_s);
}

TEST_F(TelemetryServiceTest, EachRunHasItsOwnSessionAndNumbersItsEvents)
{
    const std::unique_ptr<TelemetryService> one = make();
    const std::unique_ptr<TelemetryService> two = make();
    // The prefix followed by 16 characters of the lower-case base32 alphabet, which has no 0, 1, 8
    // or 9.
    const QRegularExpression form(u"^ses_[a-z2-7]{16}$"_s);
    EXPECT_TRUE(form.match(one->sessionId()).hasMatch()) << one->sessionId().toStdString();
    EXPECT_NE(one->sessionId(), two->sessionId());
    // The install id comes from the shared settings: the first service stored it and the second
    // found it there.
    EXPECT_EQ(one->installId(), two->installId());

    one->track(TelemetryKind::Start);
    one->track(TelemetryKind::Login);
    one->track(TelemetryKind::Exit);
    one->persist();
    const QList<PendingBatch> kept = queued();
    ASSERT_EQ(kept.size(), 1);
    QList<qint32> seqs;
    for (const TelemetryEvent& e : kept[0].body.events)
        seqs.append(e.seq);
    EXPECT_EQ(seqs, (QList<qint32>{1, 2, 3}));
}

TEST_F(TelemetryServiceTest, TheCrashGuardReportsThroughTheService)
{
    const std::shared_ptr<TelemetryService> service = make();
    CrashGuard::setTelemetry(service);
    CrashGuard::onTask(failure(u"nobody awaited this"_s));
    // Detached before the checks, since a failing ASSERT leaves the test at once and the guard
    // would still be set for the tests that follow.
    CrashGuard::setTelemetry(nullptr);
    service->persist();
    const QList<PendingBatch> kept = queued();
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(kept[0].body.crashes.size(), 1);
    EXPECT_EQ(kept[0].body.crashes[0].origin, u"task"_s);
}

TEST_F(TelemetryServiceTest, TheContainerMakesTheRealServiceAndTheInstallId)
{
    AppServices::Factories factories;
    // Only the settings are replaced, to keep the test off the disk; the telemetry service is the
    // one the container makes by itself.
    factories.settings = [](AppServices&) { return std::make_unique<test::MemorySettings>(); };
    AppServices services(std::move(factories));
    auto* service = dynamic_cast<TelemetryService*>(&services.telemetry());
    ASSERT_NE(service, nullptr);
    // Whether an address is built in depends on the build, so the test compares with it and
    // expects no fixed answer.
    EXPECT_EQ(service->isActive(), MakerAddresses::telemetryUrl().has_value());
    EXPECT_EQ(services.settings().settings().installId, service->installId());
}

} // namespace
} // namespace vexlane
