#include "base/SpdlogSink.h"

#include <chrono>

#include <spdlog/logger.h>

namespace vexlane {

namespace {

spdlog::level::level_enum toSpdlog(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace: return spdlog::level::trace;
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warn: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Fatal: return spdlog::level::critical;
    case LogLevel::Off: return spdlog::level::off;
    }
    return spdlog::level::info;
}

} // namespace

SpdlogSink::SpdlogSink(std::shared_ptr<spdlog::logger> logger) : m_logger(std::move(logger)) {}

SpdlogSink::~SpdlogSink() = default;

QStringView SpdlogSink::shortName(const QString& logger)
{
    const qsizetype dot = logger.lastIndexOf(u'.');
    return dot >= 0 ? QStringView(logger).mid(dot + 1) : QStringView(logger);
}

QString SpdlogSink::formatLine(const LogRecord& record)
{
    // Logger names are dotted; the file shows the last segment only.
    return record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz0")) + u" | "
           + logLevelName(record.level) + u" | " + shortName(record.logger) + u" | "
           + record.message + u' ' + record.exception;
}

void SpdlogSink::write(const LogRecord& record)
{
    const QByteArray line = formatLine(record).toUtf8();
    // The record's own time goes with the line, so a sink that picks its file by date files
    // the event under the day it happened.
    const auto time = record.time.isValid()
                          ? spdlog::log_clock::time_point(
                              std::chrono::milliseconds(record.time.toMSecsSinceEpoch()))
                          : spdlog::log_clock::now();
    m_logger->log(time, spdlog::source_loc{}, toSpdlog(record.level),
                  spdlog::string_view_t(line.constData(), size_t(line.size())));
}

void SpdlogSink::flush()
{
    m_logger->flush();
}

} // namespace vexlane
