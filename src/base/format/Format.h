#pragma once

// Text of values as .NET formats them: one argument (FormatArg), composite format strings,
// and through NumberFormat.h the number formats.

#include <optional>
#include <variant>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include "base/Decimal.h"
#include "base/format/NumberFormat.h"

namespace vexlane {

/// One argument of formatComposite: nothing (prints as the empty text), a number, a text, a
/// flag or a date-time.
class FormatArg {
public:
    using Value = std::variant<std::monostate, Decimal, qint64, double, QString, QDateTime, bool>;

    FormatArg() = default;
    FormatArg(const Decimal& v) : m_value(v) {}
    FormatArg(int v) : m_value(qint64(v)) {}
    FormatArg(unsigned v) : m_value(qint64(v)) {}
    FormatArg(long v) : m_value(qint64(v)) {}
    FormatArg(long long v) : m_value(qint64(v)) {}
    FormatArg(unsigned long v) : m_value(qint64(v)) {}
    FormatArg(unsigned long long v) : m_value(qint64(v)) {}
    FormatArg(double v) : m_value(v) {}
    FormatArg(bool v) : m_value(v) {}
    FormatArg(const QString& v) : m_value(v) {}
    FormatArg(QStringView v) : m_value(v.toString()) {}
    FormatArg(const char16_t* v) : m_value(QString::fromUtf16(v)) {}
    FormatArg(const QDateTime& v) : m_value(v) {}
    /// No other pointers: a narrow string literal would otherwise turn into a flag.
    template <typename T>
    FormatArg(T*) = delete;
    template <typename T>
    FormatArg(const std::optional<T>& v)
    {
        if (v)
            *this = FormatArg(*v);
    }

    const Value& value() const noexcept { return m_value; }
    /// The argument as text with an item's format string ("N2", "0.##", "yyyy-MM-dd").
    QString toString(QStringView format = {}) const;

private:
    Value m_value;
};

/// .NET composite formatting: "{0}", "{1:N2}", "{0,8:F2}", "{0,-5}" and the escapes "{{"
/// and "}}". FormatException for a malformed format or an index past the arguments.
QString formatComposite(QStringView format, const QList<FormatArg>& args);

} // namespace vexlane
