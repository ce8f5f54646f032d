#pragma once

#include <optional>
#include <variant>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include "base/Decimal.h"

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

/// Number text as .NET writes it in the en-US culture: standard formats "N2", "F6", "P0",
/// "E3", "G", "R", "D5", "X8" and custom patterns ("0.00", "0.##", "#,##0.0;(#,##0.0)",
/// "0%"). An empty format gives the plain text (a Decimal keeps its scale, a double its
/// shortest round-trip form). Decimals and integers round midpoints away from zero.
/// Standard formats of doubles round the exact binary value, an exact tie to the even digit
/// (0.125 with "F2" → "0.12"); custom patterns of doubles round 15 significant digits, ties
/// away from zero. A Decimal or integer that rounds to zero loses its minus sign
/// ("0.00"); a double keeps it ("-0.00"). FormatException for an unknown standard format.
QString formatDecimal(const Decimal& value, QStringView format = {});
QString formatDouble(double value, QStringView format = {});
QString formatInt(qint64 value, QStringView format = {});

/// .NET composite formatting: "{0}", "{1:N2}", "{0,8:F2}", "{0,-5}" and the escapes "{{"
/// and "}}". FormatException for a malformed format or an index past the arguments.
QString formatComposite(QStringView format, const QList<FormatArg>& args);

/// Whole number text (NumberStyles::Integer by default: blanks around, a leading sign),
/// nullopt when malformed or outside the 64-bit range. With styles that allow decimals,
/// a fraction of zeros is accepted ("4.00") and any other fraction rejected.
std::optional<qint64> tryParseInt64(QStringView text, NumberStyles styles = NumberStyles::Integer);
std::optional<qint32> tryParseInt32(QStringView text, NumberStyles styles = NumberStyles::Integer);

} // namespace vexlane
