/*
 * Routes log records to a replaceable daily file and to the log feed, each with its own minimum
 * level. apply() builds the file sink and swaps it into the one registered LogRoutes, then sets
 * the process-wide level. Writers and apply() share the file sink and its level under a mutex.
 */
#include "app/diagnostics/LogSetup.h"

#include <memory>
#include <mutex>


#include <spdlog/logger.h>

#include "app/AppFiles.h"
#include "app/AppPaths.h"
#include "app/diagnostics/DailyLogFile.h"
#include "app/diagnostics/LogFeedTarget.h"
#include "base/Error.h"
#include "base/SpdlogSink.h"

namespace vexlane {

namespace {

/// The installed set-up: one file rule (which the next apply() replaces) and one feed
/// rule, behind a single sink that stays registered for the whole process.
class LogRoutes final : public LogSink {
public:
    void setFile(std::shared_ptr<LogSink> file, LogLevel minimum)
    {
        std::shared_ptr<LogSink> previous;
        {
            std::lock_guard lock(m_mutex);
            previous = std::exchange(m_file, std::move(file));
            m_fileMinimum = minimum;
        }
        // Flushed after the lock is released, so slow file output does not hold up threads that
        // are logging.
        if (previous)
            previous->flush();
    }

    void write(const LogRecord& record) override
    {
        // This copy keeps the sink alive through the write, even if setFile() replaces it
        // meanwhile.
        std::shared_ptr<LogSink> file;
        LogLevel minimum;
        {
            std::lock_guard lock(m_mutex);
            file = m_file;
            minimum = m_fileMinimum;
        }
        if (file && record.level >= minimum)
            file->write(record);
        if (record.level >= LogLevel::Info)
            m_feed.write(record);
    }

    void flush() override
    {
        std::shared_ptr<LogSink> file;
        {
            std::lock_guard lock(m_mutex);
            file = m_file;
        }
        if (file)
            file->flush();
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<LogSink> m_file;
    LogLevel m_fileMinimum = LogLevel::Warn;
    LogFeedTarget m_feed; // the one feed target of the process
};

// The logs' folder, private to the user, as the data folder that holds it.
bool makeLogFolder(const QString& folder)
{
    try {
        AppFiles::makeFolder(folder);
        return true;
    } catch (const IOException&) {
        return false;
    }
}

std::shared_ptr<LogRoutes> routes()
{
    // Initialised once, so repeated apply() calls do not register a second sink and double every
    // line.
    static const std::shared_ptr<LogRoutes> instance = [] {
        auto r = std::make_shared<LogRoutes>();
        LogManager::addSink(r);
        return r;
    }();
    return instance;
}

} // namespace

QString LogSetup::directory()
{
    return AppPaths::logsFolder();
}

void LogSetup::apply(bool debug)
{
    const std::shared_ptr<LogRoutes> r = routes();
    const LogLevel fileMinimum = debug ? LogLevel::Debug : LogLevel::Warn;
    const QString folder = directory();

    std::shared_ptr<LogSink> file;
    if (makeLogFolder(folder)) {
        auto daily = std::make_shared<DailyLogFile>(folder);
        auto logger = std::make_shared<spdlog::logger>("logfile", std::move(daily));
        // spdlog loggers start at info, which would swallow debug records; LogRoutes alone decides
        // what reaches the file.
        logger->set_level(spdlog::level::trace);
        file = std::make_shared<SpdlogSink>(std::move(logger));
    }
    // Debug gives Debug; Warn gives Info, because the feed still needs Info lines. Worked out
    // before the move below empties `file`.
    const LogLevel processMinimum = file ? std::min(fileMinimum, LogLevel::Info) : LogLevel::Info;
    r->setFile(std::move(file), fileMinimum);
    LogManager::setMinimumLevel(processMinimum);
}

} // namespace vexlane
