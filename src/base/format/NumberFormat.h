#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "base/Decimal.h"

namespace vexlane {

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

/// Whole number text (NumberStyles::Integer by default: blanks around, a leading sign),
/// nullopt when malformed or outside the 64-bit range. With styles that allow decimals,
/// a fraction of zeros is accepted ("4.00") and any other fraction rejected.
std::optional<qint64> tryParseInt64(QStringView text, NumberStyles styles = NumberStyles::Integer);
std::optional<qint32> tryParseInt32(QStringView text, NumberStyles styles = NumberStyles::Integer);

} // namespace vexlane
