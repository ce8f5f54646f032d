#pragma once

#include <QString>

namespace vexlane {

/// Where the program's log lines go: the daily file in the log folder and the log feed.
class LogSetup {
public:
    /// The log folder ("logs" in the data folder); computed on every call, not created.
    static QString directory();

    /// Installs the logging set-up, replacing the one before: every logger's lines from
    /// Debug (`debug`) or from Warn go to the daily file in directory(); lines from Info go
    /// to the log feed either way. When the folder cannot be created, only the feed gets
    /// lines (no message; the next call tries again). The process-wide minimum level becomes
    /// the lower of the file's level and Info.
    static void apply(bool debug);
};

} // namespace vexlane
