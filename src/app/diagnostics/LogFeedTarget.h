#pragma once

#include "base/Logger.h"

namespace vexlane {

class LogFeed;

/// Turns log records into lines of a log feed: UTC time, upper-case level, the logger's
/// short name, and the message followed by " Type: message" when an exception is attached,
/// its line breaks written as escapes.
class LogFeedTarget : public LogSink {
public:
    /// Writes into `feed`, the process feed by default.
    explicit LogFeedTarget(LogFeed* feed = nullptr);

    void write(const LogRecord& record) override;

private:
    LogFeed* m_feed;
};

} // namespace vexlane
