// The log feed: bounded, numbered lines; listeners may log; records become feed lines.
#include <gtest/gtest.h>

#include <thread>

#include <QSignalSpy>

#include "app/diagnostics/LogFeed.h"
#include "app/diagnostics/LogFeedTarget.h"
#include "base/Error.h"
#include "base/Logger.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Lines reach a LogFeed directly, from several threads, or as log records through a LogFeedTarget,
// and the tests compare its snapshot() with the expected text, order and numbers. The target
// converts times to UTC, shortens the logger name to its last part, joins message and exception
// text, and escapes control characters. Sinks and the minimum level belong to the whole process,
// so tests that register a target remove it again before their local feed goes away.
const QDateTime noon = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);

TEST(LogFeed, KeepsTheNewest2000LinesWithTheirSequence)
{
    LogFeed feed;
    QSignalSpy added(&feed, &LogFeed::added);
    for (int n = 1; n <= 2001; ++n)
        feed.add(noon, u"INFO"_s, u"Bot"_s, QString::number(n));
    EXPECT_EQ(added.count(), 2001);

    const QList<LogLine> lines = feed.snapshot();
    ASSERT_EQ(lines.size(), 2000);
    EXPECT_EQ(lines.front(), (LogLine{2, noon, u"INFO"_s, u"Bot"_s, u"2"_s}));
    EXPECT_EQ(lines.back(), (LogLine{2001, noon, u"INFO"_s, u"Bot"_s, u"2001"_s}));
    for (qsizetype i = 1; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].sequence, lines[i - 1].sequence + 1) << i;

    // The copy is the caller's: later lines do not change it.
    feed.add(noon, u"WARN"_s, u"Bot"_s, u"later"_s);
    EXPECT_EQ(lines.back().sequence, 2001);
    EXPECT_EQ(feed.snapshot().front().sequence, 3);
}

TEST(LogFeed, AListenerThatLogsCompletes)
{
    LogFeed feed;
    LogFeedTarget target(&feed);
    ScopedLogCapture capture(LogLevel::Info);
    // The target lives on the stack, so the shared_ptr gets a deleter that does nothing.
    LogManager::addSink(std::shared_ptr<LogSink>(&target, [](LogSink*) {}));
    const Logger log(u"Vexlane.Test.Listener"_s);
    // Connected without a context object, the lambda runs at once in the thread that logs. "first"
    // makes one line, so it logs "seen 1"; that nested call finds two and logs "seen 2"; the next
    // finds three and stops. A feed that held a plain mutex while emitting would hang in
    // snapshot().
    QObject::connect(&feed, &LogFeed::added, [&] {
        if (feed.snapshot().size() < 3)
            log.info(u"seen {Count}", feed.snapshot().size());
    });

    log.info(u"first");
    // Joined at once, so the worker's line is surely the fourth and the snapshot below does not
    // race with it.
    std::thread([&] { log.info(u"from a worker"); }).join();
    // Shared pointers compare by address, so this second handle equals the one that was added.
    LogManager::removeSink(std::shared_ptr<LogSink>(&target, [](LogSink*) {}));

    QStringList messages;
    for (const LogLine& line : feed.snapshot())
        messages.append(line.message);
    EXPECT_EQ(messages, QStringList({u"first"_s, u"seen 1"_s, u"seen 2"_s, u"from a worker"_s}));
}

TEST(LogFeed, ManyThreadsNeverShareOrSkipASequence)
{
    LogFeed feed;
    std::vector<std::thread> threads;
    // 4 × 300 = 1200 lines stay below the feed's limit, so none is pushed out and the numbers must
    // run from 1 to 1200. The order among threads is open, which is why all texts are alike.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int n = 0; n < 300; ++n)
                feed.add(noon, u"INFO"_s, u"T"_s, u"x"_s);
        });
    for (auto& t : threads)
        t.join();
    const QList<LogLine> lines = feed.snapshot();
    ASSERT_EQ(lines.size(), 1200);
    for (qsizetype i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].sequence, i + 1);
}

TEST(LogFeedTarget, TurnsRecordsIntoFeedLines)
{
    // The sequence in the expected line is 0 as a placeholder; the loop at the end fills in the
    // position plus one.
    struct Row {
        LogRecord record;
        LogLine line;
    };
    // 14:05 in UTC+2 is 12:05 UTC.
    const QDateTime local(QDate(2025, 1, 31), QTime(14, 5, 9, 123), Qt::OffsetFromUTC, 7200);
    const QDateTime utc(QDate(2025, 1, 31), QTime(12, 5, 9, 123), Qt::UTC);
    const Row rows[] = {
        {{local, LogLevel::Info, u"Vexlane.App.Program"_s, u"Application starting."_s, {}},
         {0, utc, u"INFO"_s, u"Program"_s, u"Application starting."_s}},
        {{local, LogLevel::Error, u"Vexlane.App.Diagnostics.CrashGuard"_s, u"Failed."_s,
          u"TimeoutException: late"_s},
         {0, utc, u"ERROR"_s, u"CrashGuard"_s, u"Failed. TimeoutException: late"_s}},
        {{local, LogLevel::Fatal, u"Bot"_s, {}, u"IOException: disk"_s},
         {0, utc, u"FATAL"_s, u"Bot"_s, u" IOException: disk"_s}},
        {{local, LogLevel::Warn, {}, u"anonymous"_s, {}}, {0, utc, u"WARN"_s, {}, u"anonymous"_s}},
    };
    LogFeed feed;
    LogFeedTarget target(&feed);
    for (const Row& row : rows)
        target.write(row.record);
    const QList<LogLine> lines = feed.snapshot();
    ASSERT_EQ(lines.size(), qsizetype(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        LogLine expected = rows[i].line;
        expected.sequence = qint64(i) + 1;
        EXPECT_EQ(lines[qsizetype(i)], expected) << i;
        // QDateTime compares moments, so 14:05 at UTC+2 would equal 12:05 UTC above. This check
        // makes sure the time was really converted.
        EXPECT_EQ(lines[qsizetype(i)].time.timeSpec(), Qt::UTC) << i;
    }
}

TEST(LogFeedTarget, ControlCharactersOfOutsideTextAreShownEscaped)
{
    LogFeed feed;
    const auto target = std::make_shared<LogFeedTarget>(&feed);
    // Kept so that it can be put back; both clean-up calls come before the first ASSERT, which
    // could leave the test early.
    const LogLevel previous = LogManager::minimumLevel();
    LogManager::setMinimumLevel(LogLevel::Info);
    LogManager::addSink(target);
    // Line breaks, and the other controls: an ESC sequence, NUL, NEL, VT, FF, DEL and a C1
    // control (CSI); tab stays.
    const QString breaks = u"a\rb\nc\r\nd"_s + QChar(0x2028) + u'e' + QChar(0x2029) + u'f' +
                           u"\x1b[31mg"_s + QChar(0) + u'h' + QChar(0x85) + u"i\vj\fk"_s +
                           QChar(0x7f) + u'l' + QChar(0x9b) + u"m\tn"_s;
    Logger(u"Vexlane.Stock"_s)
        .warn(HttpRequestException(u"x\ny\x1b[0m"_s), u"Venue said: {Text}", breaks);
    LogManager::removeSink(target);
    LogManager::setMinimumLevel(previous);
    const QList<LogLine> lines = feed.snapshot();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].message,
              uR"(Venue said: a\rb\nc\r\nd\u2028e\u2029f\u001b[31mg\u0000h\u0085i\u000bj\u000ck)"_s
                  uR"(\u007fl\u009bm)"_s u"\tn"_s uR"( HttpRequestException: x\ny\u001b[0m)"_s);
}

} // namespace
} // namespace vexlane
