#include "app/diagnostics/LogFeedTarget.h"

#include "app/diagnostics/LogFeed.h"
#include "base/SpdlogSink.h"

namespace vexlane {

LogFeedTarget::LogFeedTarget(LogFeed* feed) : m_feed(feed ? feed : &LogFeed::instance()) {}

void LogFeedTarget::write(const LogRecord& record)
{
    const QString message =
        record.exception.isEmpty() ? record.message : record.message + u' ' + record.exception;
    m_feed->add(record.time.toUTC(), logLevelName(record.level),
                SpdlogSink::shortName(record.logger).toString(), message);
}

} // namespace vexlane
