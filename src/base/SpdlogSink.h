#pragma once

#include <memory>

#include "base/Logger.h"

namespace spdlog {
class logger;
}

namespace vexlane {

/// Writes log records through a spdlog logger (file sinks and the like), one line each:
/// "2026-01-31 14:05:09.1234 | WARN | RestClientBase | message exception".
/// The logger's own pattern should be "%v": the line is laid out here.
class SpdlogSink : public LogSink {
public:
    explicit SpdlogSink(std::shared_ptr<spdlog::logger> logger);
    ~SpdlogSink() override;

    void write(const LogRecord& record) override;
    void flush() override;

    /// The line as written, without the line end; the control characters of the exception's
    /// message written as escapes (escapeControls).
    static QString formatLine(const LogRecord& record);
    /// The part of a logger name after its last point; the whole name when it has none.
    static QStringView shortName(const QString& logger);

private:
    std::shared_ptr<spdlog::logger> m_logger;
};

} // namespace vexlane
