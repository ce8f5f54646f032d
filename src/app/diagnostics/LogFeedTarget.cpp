#include "app/diagnostics/LogFeedTarget.h"

#include "app/diagnostics/LogFeed.h"
#include "base/SpdlogSink.h"
#include "base/Text.h"

namespace vexlane {

LogFeedTarget::LogFeedTarget(LogFeed* feed) : m_feed(feed ? feed : &LogFeed::instance()) {}

void LogFeedTarget::write(const LogRecord& record)
{
    // Outside text with a line break stays on its one line of the panel, as in the file.
    const QString message = escapeLineBreaks(
        record.exception.isEmpty() ? record.message : record.message + u' ' + record.exception);
    m_feed->add(record.time.toUTC(), logLevelName(record.level),
                SpdlogSink::shortName(record.logger).toString(), message);
}

} // namespace vexlane
