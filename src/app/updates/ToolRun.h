#pragma once

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

namespace vexlane {

class Clock;

/// The result of one run of a system tool: its exit code and its output (standard output
/// followed directly by standard error, trimmed at both ends).
struct ToolResult {
    qint32 exitCode = 0;
    QString output;
};

/// Runs the system tools of the macOS installer without blocking the UI thread. Unix only.
class ToolRun {
public:
    /// Starts `tool` directly (no shell, each argument as its own item) in a process group of
    /// its own and waits for it without blocking the thread. Throws InvalidOperationException
    /// "Could not run {tool}." when it cannot start, and TimeoutException "{file name} did
    /// not finish in time." after killing the whole group when it runs longer than `limitMs`
    /// of `clock` (none: the system clock). A tool ended by a signal gives the exit code -1.
    static QCoro::Task<ToolResult> runAsync(QString tool, QStringList arguments,
                                            qint64 limitMs = kLimitMs, Clock* clock = nullptr);

    static constexpr qint64 kLimitMs = 120'000;
};

} // namespace vexlane
