// Where the program's log lines go: the daily file by the log switch, the feed from Info
// whatever the switch.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "app/AppDataFolder.h"
#include "app/diagnostics/LogFeed.h"
#include "app/diagnostics/LogSetup.h"
#include "base/Logger.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

class LogSetupTest : public test::AppDataFolder {
protected:
    void SetUp() override
    {
        test::AppDataFolder::SetUp();
        m_previousMinimum = LogManager::minimumLevel();
    }
    void TearDown() override
    {
        // Leave the process with the feed alone, never a file in a deleted folder.
        AppPaths::setDataFolder(blockedFolder());
        LogSetup::apply(false);
        LogManager::setMinimumLevel(m_previousMinimum);
        test::AppDataFolder::TearDown();
    }

    /// A data folder that cannot be created: a plain file stands where its parent would be.
    QString blockedFolder()
    {
        const QString blocker = rootFolder() + u"/blocker"_s;
        if (!QFile::exists(blocker))
            writeBytes(blocker, "not a folder");
        return blocker + u"/Vexlane.App"_s;
    }

    QString todaysFile() const
    {
        return LogSetup::directory() + u"/app_"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) +
               u".log"_s;
    }
    /// How many lines of today's file hold `text`.
    int inFile(const QString& text) const
    {
        return int(QString::fromUtf8(readBytes(todaysFile())).count(text));
    }
    /// How many feed lines carry `text` as their message.
    static int inFeed(const QString& text)
    {
        int n = 0;
        for (const LogLine& line : LogFeed::instance().snapshot())
            n += line.message == text ? 1 : 0;
        return n;
    }
    /// A message no other line of the process has.
    static QString unique(QStringView what)
    {
        return what + u' ' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    const Logger m_log{u"Vexlane.Test.LogSetupTest"_s};
    LogLevel m_previousMinimum = LogLevel::Warn;
};

TEST_F(LogSetupTest, TheFolderIsLogsInTheDataFolder)
{
    EXPECT_EQ(LogSetup::directory(), dataFolder() + u"/logs"_s);
    EXPECT_FALSE(QDir(LogSetup::directory()).exists());
    LogSetup::apply(false);
    EXPECT_TRUE(QDir(LogSetup::directory()).exists());
}

TEST_F(LogSetupTest, TheSwitchDecidesTheFileLevelAndTheFeedAlwaysTakesInfoAndUp)
{
    struct Row {
        bool debug;
        LogLevel level;
        bool file;
        bool feed;
    };
    const Row rows[] = {
        {false, LogLevel::Debug, false, false}, {false, LogLevel::Info, false, true},
        {false, LogLevel::Warn, true, true},    {false, LogLevel::Fatal, true, true},
        {true, LogLevel::Trace, false, false},  {true, LogLevel::Debug, true, false},
        {true, LogLevel::Info, true, true},     {true, LogLevel::Error, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(logLevelName(row.level).toStdString() + (row.debug ? " on" : " off"));
        LogSetup::apply(row.debug);
        const QString text = unique(logLevelName(row.level));
        m_log.log(row.level, text);
        EXPECT_EQ(inFile(text), row.file ? 1 : 0);
        EXPECT_EQ(inFeed(text), row.feed ? 1 : 0);
    }
}

TEST_F(LogSetupTest, TheProcessMinimumIsTheLowerOfTheFileLevelAndInfo)
{
    LogSetup::apply(true);
    EXPECT_EQ(LogManager::minimumLevel(), LogLevel::Debug);
    LogSetup::apply(false);
    EXPECT_EQ(LogManager::minimumLevel(), LogLevel::Info);
}

TEST_F(LogSetupTest, ApplyingAgainReplacesTheSetUp)
{
    LogSetup::apply(true);
    LogSetup::apply(false);
    LogSetup::apply(true);
    const QString warn = unique(u"warn");
    const QString debug = unique(u"debug");
    m_log.warn(warn);
    m_log.debug(debug);
    EXPECT_EQ(inFile(warn), 1);
    EXPECT_EQ(inFeed(warn), 1);
    EXPECT_EQ(inFile(debug), 1);
    EXPECT_EQ(inFeed(debug), 0);

    // The layout reaches the file through the set-up: short logger name, trailing blank.
    EXPECT_TRUE(QString::fromUtf8(readBytes(todaysFile()))
                    .contains(u" | WARN | LogSetupTest | "_s + warn + u" \n"_s));
}

TEST_F(LogSetupTest, AFolderThatCannotBeCreatedLeavesTheFeedAlone)
{
    LogSetup::apply(true); // a file first: the next set-up must drop it
    const QString earlierFile = todaysFile();
    AppPaths::setDataFolder(blockedFolder());
    LogSetup::apply(true);
    const QString text = unique(u"only in the feed");
    m_log.error(text);
    EXPECT_EQ(inFeed(text), 1);
    EXPECT_FALSE(QString::fromUtf8(readBytes(earlierFile)).contains(text));
    EXPECT_FALSE(QFileInfo::exists(LogSetup::directory()));
    EXPECT_EQ(LogManager::minimumLevel(), LogLevel::Info);

    // The next set-up tries again.
    AppPaths::setDataFolder(dataFolder());
    LogSetup::apply(false);
    m_log.error(text);
    EXPECT_EQ(inFile(text), 1);
}

} // namespace
} // namespace vexlane
