#pragma once

#include <QString>
#include <QStringView>

namespace vexlane {

/// Ordinal comparison ignoring case: each UTF-16 unit is upper-cased on its own (simple
/// mapping) and compared by value, so "_" sorts after letters. Returns <0, 0 or >0.
int compareIgnoreCase(QStringView a, QStringView b) noexcept;
bool equalsIgnoreCase(QStringView a, QStringView b) noexcept;
bool containsIgnoreCase(QStringView text, QStringView part) noexcept;
bool startsWithIgnoreCase(QStringView text, QStringView prefix) noexcept;
bool endsWithIgnoreCase(QStringView text, QStringView suffix) noexcept;
qsizetype indexOfIgnoreCase(QStringView text, QStringView part, qsizetype from = 0) noexcept;
/// Hash consistent with equalsIgnoreCase.
size_t hashIgnoreCase(QStringView s, size_t seed = 0) noexcept;

/// Strict-weak "less" for ordered containers keyed ignoring case.
struct LessIgnoreCase {
    bool operator()(QStringView a, QStringView b) const noexcept
    {
        return compareIgnoreCase(a, b) < 0;
    }
};

/// True when the text is empty or only white space (as .NET IsNullOrWhiteSpace).
bool isBlank(QStringView s) noexcept;

/// `text` with every control character written as an escape, so that text from outside stays
/// on the one log line it was put in and can neither redraw a terminal that follows the log
/// nor make it read as binary: CR as `\r`, LF as `\n`, every other C0 control but tab, DEL,
/// the C1 controls (NEL among them) and the line and paragraph separators U+2028 and U+2029
/// as `\uXXXX` (ESC as `\u001b`). Text without one comes back as it is, without a copy.
QString escapeControls(const QString& text);

} // namespace vexlane
