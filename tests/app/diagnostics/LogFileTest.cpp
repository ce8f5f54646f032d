// The daily log file: line layout, the day's file by each line's own time, the move to the
// next file at the size limit and the number of full files kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <spdlog/logger.h>

#include "app/diagnostics/DailyLogFile.h"
#include "base/SpdlogSink.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

class LogFileTest : public ::testing::Test {
protected:
    /// A log file writer into the temporary folder, through the program's line layout.
    std::shared_ptr<SpdlogSink> open(qint64 sizeLimit = DailyLogFile::DefaultSizeLimit)
    {
        m_file = std::make_shared<DailyLogFile>(m_dir.path(), sizeLimit);
        auto logger = std::make_shared<spdlog::logger>("logfile", m_file);
        logger->set_level(spdlog::level::trace);
        return std::make_shared<SpdlogSink>(std::move(logger));
    }

    static LogRecord record(QDateTime time, LogLevel level, QString logger, QString message,
                            QString exception = {})
    {
        return LogRecord{std::move(time), level, std::move(logger), std::move(message),
                         std::move(exception)};
    }

    QByteArray read(const QString& name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
    std::shared_ptr<DailyLogFile> m_file;
};

const QDateTime afternoon(QDate(2025, 1, 31), QTime(14, 5, 9, 123));

TEST_F(LogFileTest, WritesTheLineLayoutExactly)
{
    auto sink = open();
    sink->write(
        record(afternoon, LogLevel::Info, u"Vexlane.App.Program"_s, u"Application starting."_s));
    sink->write(record(afternoon, LogLevel::Error, u"Vexlane.App.Diagnostics.CrashGuard"_s,
                       u"Unhandled exception on the UI thread."_s,
                       u"InvalidOperationException: boom"_s));
    sink->write(record(afternoon, LogLevel::Info, u"ApiMeter"_s,
                       u"API statistics\n  GET /markets 3\n  POST /orders 1"_s));
    sink->write(record(afternoon, LogLevel::Warn, u"Bot"_s, u"über ✓"_s));

    EXPECT_EQ(read(u"app_2025-01-31.log"_s),
              QByteArray("2025-01-31 14:05:09.1230 | INFO | Program | Application starting. \n"
                         "2025-01-31 14:05:09.1230 | ERROR | CrashGuard | Unhandled exception "
                         "on the UI thread. InvalidOperationException: boom\n"
                         "2025-01-31 14:05:09.1230 | INFO | ApiMeter | API statistics\n"
                         "  GET /markets 3\n"
                         "  POST /orders 1 \n"
                         "2025-01-31 14:05:09.1230 | WARN | Bot | \xC3\xBC"
                         "ber \xE2\x9C\x93 \n"));
}

TEST_F(LogFileTest, EachLocalDayHasItsOwnFile)
{
    auto sink = open();
    sink->write(
        record(QDateTime(QDate(2025, 1, 31), QTime(23, 59)), LogLevel::Warn, u"A"_s, u"late"_s));
    sink->write(
        record(QDateTime(QDate(2025, 2, 1), QTime(0, 1)), LogLevel::Warn, u"A"_s, u"early"_s));
    // A line stamped before midnight that arrives late still goes to its own day.
    sink->write(record(QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59)), LogLevel::Warn, u"A"_s,
                       u"straggler"_s));

    EXPECT_EQ(files(), QStringList({u"app_2025-01-31.log"_s, u"app_2025-02-01.log"_s}));
    EXPECT_EQ(read(u"app_2025-01-31.log"_s),
              QByteArray("2025-01-31 23:59:00.0000 | WARN | A | late \n"
                         "2025-01-31 23:59:59.0000 | WARN | A | straggler \n"));
    EXPECT_EQ(read(u"app_2025-02-01.log"_s),
              QByteArray("2025-02-01 00:01:00.0000 | WARN | A | early \n"));
}

TEST_F(LogFileTest, MovesOnAtTheSizeLimitAndKeepsSevenFullFiles)
{
    // Each line is 47 bytes: two fit under 100, the third moves on.
    auto sink = open(100);
    const auto line = [&](int n) {
        sink->write(
            record(afternoon, LogLevel::Warn, u"A"_s, u"line %1"_s.arg(n, 2, 10, QChar(u'0'))));
    };
    for (int n = 1; n <= 4; ++n)
        line(n);
    EXPECT_EQ(files(), QStringList({u"app_2025-01-31.log"_s, u"app_2025-01-31_01.log"_s}));
    EXPECT_EQ(read(u"app_2025-01-31_01.log"_s),
              QByteArray("2025-01-31 14:05:09.1230 | WARN | A | line 03 \n"
                         "2025-01-31 14:05:09.1230 | WARN | A | line 04 \n"));

    for (int n = 5; n <= 20; ++n)
        line(n);
    // Ten files were started (lines 1-2 in the first, 19-20 in _09); the first two are gone.
    EXPECT_EQ(files(), QStringList({u"app_2025-01-31_02.log"_s, u"app_2025-01-31_03.log"_s,
                                    u"app_2025-01-31_04.log"_s, u"app_2025-01-31_05.log"_s,
                                    u"app_2025-01-31_06.log"_s, u"app_2025-01-31_07.log"_s,
                                    u"app_2025-01-31_08.log"_s, u"app_2025-01-31_09.log"_s}));
    EXPECT_EQ(read(u"app_2025-01-31_02.log"_s),
              QByteArray("2025-01-31 14:05:09.1230 | WARN | A | line 05 \n"
                         "2025-01-31 14:05:09.1230 | WARN | A | line 06 \n"));

    // A restart on the same day continues the newest file, then moves on from it.
    sink = open(100);
    line(21);
    line(22);
    EXPECT_EQ(read(u"app_2025-01-31_09.log"_s),
              QByteArray("2025-01-31 14:05:09.1230 | WARN | A | line 19 \n"
                         "2025-01-31 14:05:09.1230 | WARN | A | line 20 \n"));
    EXPECT_EQ(read(u"app_2025-01-31_10.log"_s),
              QByteArray("2025-01-31 14:05:09.1230 | WARN | A | line 21 \n"
                         "2025-01-31 14:05:09.1230 | WARN | A | line 22 \n"));
    EXPECT_FALSE(files().contains(u"app_2025-01-31_02.log"_s));
    EXPECT_EQ(files().size(), 8);
}

TEST_F(LogFileTest, AnUnopenableFileLosesTheLinesButNeverFails)
{
    // A folder stands where the day's file would be.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"app_2025-01-31.log"_s));
    auto sink = open();
    sink->write(record(afternoon, LogLevel::Warn, u"A"_s, u"lost"_s));
    sink->flush();
    sink->write(record(afternoon.addDays(1), LogLevel::Warn, u"A"_s, u"kept"_s));
    EXPECT_EQ(read(u"app_2025-02-01.log"_s),
              QByteArray("2025-02-01 14:05:09.1230 | WARN | A | kept \n"));
}

TEST_F(LogFileTest, AFileThatBecomesWritableAgainTakesTheLaterLines)
{
    // Something holds the day's file for a while (a folder stands in its place here).
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"app_2025-01-31.log"_s));
    auto sink = open();
    sink->write(record(afternoon, LogLevel::Warn, u"A"_s, u"lost"_s));
    sink->write(record(afternoon.addSecs(1), LogLevel::Warn, u"A"_s, u"lost too"_s));
    ASSERT_TRUE(QDir(m_dir.path()).rmdir(u"app_2025-01-31.log"_s));

    // Within a few seconds of line time the file is tried again; the rest of the day is kept.
    const QDateTime later = afternoon.addMSecs(DailyLogFile::ReopenInterval);
    sink->write(record(later, LogLevel::Warn, u"A"_s, u"kept"_s));
    sink->write(record(later.addSecs(1), LogLevel::Warn, u"A"_s, u"kept too"_s));
    EXPECT_EQ(read(u"app_2025-01-31.log"_s),
              QByteArray("2025-01-31 14:05:14.1230 | WARN | A | kept \n"
                         "2025-01-31 14:05:15.1230 | WARN | A | kept too \n"));
}

} // namespace
} // namespace vexlane
