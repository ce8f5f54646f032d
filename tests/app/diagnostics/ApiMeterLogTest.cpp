// The periodic statistics report: one loop, every 600 s of clock time, failures logged and
// survived, the feed reached whatever the file switch says.
#include <gtest/gtest.h>

#include <QDate>
#include <QUuid>

#include <memory>

#include "app/LogFileFolder.h"
#include "app/diagnostics/ApiMeterLog.h"
#include "app/diagnostics/LogFeed.h"
#include "app/diagnostics/LogSetup.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Counts the lines that match on logger, level and exact text. The text is compared as a whole, so
// a report altered by template formatting would not be counted.
int reportsOf(const CaptureLogSink& sink, const QString& text)
{
    int n = 0;
    for (const LogRecord& r : sink.records())
        n += r.logger == u"ApiMeter"_s && r.level == LogLevel::Info && r.message == text ? 1 : 0;
    return n;
}

TEST(ApiMeterLogTest, StartedTwiceReportsOnceEveryIntervalAndNotAtStart)
{
    ScopedLogCapture capture;
    FakeClock clock;
    // Braces in the report are text, not template holes.
    const QString text = u"API statistics\r\nGET markets/{id} {0} {{x}}\r\n"_s;
    auto log = std::make_unique<ApiMeterLog>(clock, [&] { return text; });
    EXPECT_TRUE(log->begin());
    // The refused second call must not start a second loop. If it did, each interval below would
    // log the text twice and the first count would be 2.
    EXPECT_FALSE(log->begin());

    // One millisecond short of the interval nothing is logged, and the next millisecond brings the
    // first report. This pins the loop to waiting first and reporting afterwards.
    clock.advance(ApiMeterLog::intervalMs - 1);
    EXPECT_EQ(reportsOf(capture.sink(), text), 0);
    clock.advance(1);
    EXPECT_EQ(reportsOf(capture.sink(), text), 1);
    // One jump over two intervals has to give two reports, not one late one: 1 + 2 = 3.
    clock.advance(ApiMeterLog::intervalMs * 2);
    EXPECT_EQ(reportsOf(capture.sink(), text), 3);

    // Stopped, the loop ends and writes nothing more.
    log.reset();
    // Lets the loop finish after its owner is gone, while the clock it waits on is still alive.
    FakeClock::settle();
    clock.advance(ApiMeterLog::intervalMs);
    EXPECT_EQ(reportsOf(capture.sink(), text), 3);
}

TEST(ApiMeterLogTest, AFailedReportIsLoggedAndTheLoopGoesOn)
{
    ScopedLogCapture capture;
    FakeClock clock;
    int calls = 0;
    // Fails on the first call and works from the second on, so the later report can come only from
    // a loop that outlived the exception.
    const auto report = [&] {
        if (++calls == 1)
            throw InvalidOperationException(u"meter gone"_s);
        return u"report"_s;
    };
    auto log = std::make_unique<ApiMeterLog>(clock, report);
    log->begin();
    clock.advance(ApiMeterLog::intervalMs);
    // The message is a fixed sentence. What was thrown is found in the record's exception field,
    // checked next.
    ASSERT_EQ(capture->messages(LogLevel::Error),
              QStringList{u"Failed to write the API statistics report"_s});
    EXPECT_TRUE(capture->records().back().exception.contains(u"meter gone"_s));
    clock.advance(ApiMeterLog::intervalMs);
    EXPECT_EQ(reportsOf(capture.sink(), u"report"_s), 1);
    log.reset();
    FakeClock::settle();
}

class ApiMeterLogFileTest : public test::LogFileFolder {};

TEST_F(ApiMeterLogFileTest, WithFileLoggingOffTheReportReachesTheFeedOnly)
{
    LogSetup::apply(false);
    FakeClock clock;
    // The random part keeps lines of other tests, or of earlier runs writing to the same day's
    // file, from matching.
    const QString text = u"report "_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        ApiMeterLog log(clock, [&] { return text; });
        log.begin();
        clock.advance(ApiMeterLog::intervalMs);
    }
    FakeClock::settle();

    int inFeed = 0;
    for (const LogLine& line : LogFeed::instance().snapshot())
        inFeed += line.message == text ? 1 : 0;
    EXPECT_EQ(inFeed, 1);
    // The file is named after the real current date, not the fake clock's time.
    const QString file = LogSetup::directory() + u"/app_"_s +
                         QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".log"_s;
    EXPECT_FALSE(QString::fromUtf8(readBytes(file)).contains(text));
}

} // namespace
} // namespace vexlane
