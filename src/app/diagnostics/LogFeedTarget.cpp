#include "app/diagnostics/LogFeedTarget.h"

#include "app/diagnostics/LogFeed.h"
#include "base/SpdlogSink.h"
#include "base/Text.h"

namespace vexlane {

LogFeedTarget::LogFeedTarget(LogFeed* feed) : m_feed(feed ? feed : &LogFeed::instance()) {}

void LogFeedTarget::write(const LogRecord& record)
{
    // An exception's message may hold text from outside: it stays on its one line.
    const QString message = record.exception.isEmpty()
                                ? record.message
                                : record.message + u' ' + escapeControls(record.exception);
    m_feed->add(record.time.toUTC(), logLevelName(record.level),
                SpdlogSink::shortName(record.logger).toString(), message);
}

} // namespace vexlane
