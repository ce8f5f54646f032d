#include "base/SpdlogSink.h"

#include <chrono>

#include <spdlog/logger.h>

#include "base/Text.h"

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

/// Writes `value` as `width` decimal digits, leading zeros included.
char16_t* putDigits(char16_t* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return out + width;
}

/// "yyyy-MM-dd HH:mm:ss.zzz0" without parsing a format on every line.
QString stampOf(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    if (!date.isValid() || !clock.isValid() || date.year() < 1 || date.year() > 9999)
        return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz0"));
    char16_t text[24];
    char16_t* p = putDigits(text, date.year(), 4);
    *p++ = u'-';
    p = putDigits(p, date.month(), 2);
    *p++ = u'-';
    p = putDigits(p, date.day(), 2);
    *p++ = u' ';
    p = putDigits(p, clock.hour(), 2);
    *p++ = u':';
    p = putDigits(p, clock.minute(), 2);
    *p++ = u':';
    p = putDigits(p, clock.second(), 2);
    *p++ = u'.';
    p = putDigits(p, clock.msec() * 10, 4);
    return QString(reinterpret_cast<const QChar*>(text), p - text);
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
    // Logger names are dotted; the file shows the last segment only. An exception's message
    // may hold text from outside: its line breaks are escaped, as those of template values.
    return stampOf(record.time) + u" | "
           + logLevelName(record.level) + u" | " + shortName(record.logger) + u" | "
           + record.message + u' ' + escapeControls(record.exception);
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
