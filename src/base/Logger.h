#pragma once

#include <concepts>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "base/Text.h"
#include "base/format/Format.h"

namespace vexlane {

enum class LogLevel { Trace = 0, Debug, Info, Warn, Error, Fatal, Off };

/// Upper-case level name as written in log files ("TRACE" ... "FATAL").
QString logLevelName(LogLevel level);

/// One rendered log event.
struct LogRecord {
    QDateTime time;          ///< local time the line was written
    LogLevel level = LogLevel::Info;
    QString logger;          ///< full logger name ("Vexlane.Net.RestClientBase")
    QString message;         ///< the template rendered with its values
    QString exception;       ///< "TypeName: message" of an attached exception, or empty
};

/// A destination for log records. Sinks run on the thread that logs.
class LogSink {
public:
    virtual ~LogSink();
    virtual void write(const LogRecord& record) = 0;
    virtual void flush() {}
};

/// Process-wide log routing: one minimum level and a list of sinks.
class LogManager {
public:
    static void setMinimumLevel(LogLevel level);
    static LogLevel minimumLevel();
    static void addSink(std::shared_ptr<LogSink> sink);
    static void removeSink(const std::shared_ptr<LogSink>& sink);
    static void flush();
    /// Removes every sink and flushes; used at shut-down.
    static void shutdown();
    static void dispatch(const LogRecord& record);
};

/// Keeps every record in memory; tests assert on exact texts with it.
class CaptureLogSink : public LogSink {
public:
    void write(const LogRecord& record) override;
    const std::vector<LogRecord>& records() const { return m_records; }
    /// Rendered messages only, in order.
    QStringList messages() const;
    /// Messages at or above `level`.
    QStringList messages(LogLevel atLeast) const;
    bool contains(const QString& part) const;
    void clear() { m_records.clear(); }

private:
    std::vector<LogRecord> m_records;
};

/// Installs a capture sink for the life of the object (tests).
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(LogLevel minimum = LogLevel::Trace);
    ~ScopedLogCapture();
    CaptureLogSink& sink() { return *m_sink; }
    const CaptureLogSink* operator->() const { return m_sink.get(); }

private:
    std::shared_ptr<CaptureLogSink> m_sink;
    LogLevel m_previous;
};

/// Text form of one template value. Strings stay as they are, bool is "True"/"False",
/// doubles use the shortest round-trip form, absent optionals are "NULL", and any type with
/// a `toString()` member is printed through it.
QString logValue(const QString& v);
QString logValue(QStringView v);
QString logValue(const char* v);
QString logValue(const QByteArray& v);
QString logValue(bool v);
QString logValue(double v);
QString logValue(float v);
QString logValue(const QDateTime& v);
template <std::integral T>
    requires(!std::same_as<T, bool>)
QString logValue(T v)
{
    return QString::number(v);
}
template <typename T>
    requires requires(const T& t) {
        { t.toString() } -> std::convertible_to<QString>;
    } && (!std::same_as<T, QDateTime>)
QString logValue(const T& v)
{
    return v.toString();
}
/// Enums print their name where a name table is found through `enumNames(E)` (as .NET log
/// templates print enum names), else their number.
template <typename T>
    requires std::is_enum_v<T>
QString logValue(T v)
{
    if constexpr (requires { enumNames(v).toString(v); })
        return enumNames(v).toString(v);
    else
        return QString::number(static_cast<std::underlying_type_t<T>>(v));
}
template <typename T>
QString logValue(const std::optional<T>& v)
{
    return v ? logValue(*v) : QStringLiteral("NULL");
}

/// Text of the program's own laid out on several lines (a report): a template value whose
/// line breaks stay line breaks.
struct LogLines {
    QString text;
};

/// One template value as a formatting argument: numbers, decimals, flags, texts and dates
/// keep their type so a hole's format ("{Price:0.00}") applies; anything else becomes text
/// through logValue. An absent optional is "NULL". A value's text may come from outside (an
/// exchange, a file): its control characters are written as escapes (escapeControls), so
/// that it never starts a log line of its own nor redraws a terminal; only LogLines keeps its
/// line breaks. (The file and the log feed escape those of an attached exception's message.)
template <typename T>
FormatArg logArg(const T& v)
{
    if constexpr (std::is_same_v<T, LogLines>)
        return FormatArg(v.text);
    else if constexpr (std::is_convertible_v<const T&, QString> && !std::is_pointer_v<T>
                       && !std::is_array_v<T>)
        return FormatArg(escapeControls(QString(v))); // QString, a builder of one
    else if constexpr (std::is_constructible_v<FormatArg, const T&> && !std::is_pointer_v<T>
                       && !std::is_array_v<T> && !std::is_enum_v<T>
                       && !std::is_convertible_v<const T&, QStringView>)
        return FormatArg(v);
    else
        return FormatArg(escapeControls(logValue(v)));
}
template <typename T>
FormatArg logArg(const std::optional<T>& v)
{
    return v ? logArg(*v) : FormatArg(QStringLiteral("NULL"));
}

/// Renders a message template: holes "{Name}", "{Name:fmt}", "{@Name}" or "{0}" take the
/// values in argument order (numbered holes take the value of their number); "{{" and "}}"
/// are literal braces. A hole without a value stays as written; a hole's format applies to
/// its value as .NET composite formatting does, and a format the value cannot take is
/// ignored.
QString renderLogTemplate(QStringView tmpl, const QList<FormatArg>& values);
QString renderLogTemplate(QStringView tmpl, const QStringList& values);

/// A named logger. Cheap to copy; checks the level before any value is formatted.
class Logger {
public:
    Logger() = default;
    explicit Logger(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    bool isEnabled(LogLevel level) const
    {
        return level >= LogManager::minimumLevel() && level != LogLevel::Off;
    }

    template <typename... A>
    void log(LogLevel level, QStringView tmpl, const A&... values) const
    {
        if (!isEnabled(level))
            return;
        write(level, nullptr, tmpl, QList<FormatArg>{logArg(values)...});
    }
    template <typename... A>
    void log(LogLevel level, const std::exception& ex, QStringView tmpl, const A&... values) const
    {
        if (!isEnabled(level))
            return;
        write(level, &ex, tmpl, QList<FormatArg>{logArg(values)...});
    }

    template <typename... A> void trace(QStringView t, const A&... v) const { log(LogLevel::Trace, t, v...); }
    template <typename... A> void debug(QStringView t, const A&... v) const { log(LogLevel::Debug, t, v...); }
    template <typename... A> void info(QStringView t, const A&... v) const { log(LogLevel::Info, t, v...); }
    template <typename... A> void warn(QStringView t, const A&... v) const { log(LogLevel::Warn, t, v...); }
    template <typename... A> void error(QStringView t, const A&... v) const { log(LogLevel::Error, t, v...); }
    template <typename... A> void fatal(QStringView t, const A&... v) const { log(LogLevel::Fatal, t, v...); }
    template <typename... A>
    void debug(const std::exception& e, QStringView t, const A&... v) const { log(LogLevel::Debug, e, t, v...); }
    template <typename... A>
    void info(const std::exception& e, QStringView t, const A&... v) const { log(LogLevel::Info, e, t, v...); }
    template <typename... A>
    void warn(const std::exception& e, QStringView t, const A&... v) const { log(LogLevel::Warn, e, t, v...); }
    template <typename... A>
    void error(const std::exception& e, QStringView t, const A&... v) const { log(LogLevel::Error, e, t, v...); }
    template <typename... A>
    void fatal(const std::exception& e, QStringView t, const A&... v) const { log(LogLevel::Fatal, e, t, v...); }

private:
    void write(LogLevel level, const std::exception* ex, QStringView tmpl,
               const QList<FormatArg>& values) const;

    QString m_name;
};

} // namespace vexlane
