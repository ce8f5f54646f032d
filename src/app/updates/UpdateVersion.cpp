/*
 * Parses dotted versions of two to four numbers and orders them part by part; text that does not
 * parse is never newer, nor is anything newer than it.
 */
#include "app/updates/UpdateVersion.h"

#include <limits>

namespace vexlane {

std::optional<std::array<qint32, 4>> UpdateVersion::parse(QStringView text)
{
    // Absent parts stay -1, so "1.4" sorts below "1.4.0".
    std::array<qint32, 4> parts{-1, -1, -1, -1};
    qsizetype count = 0;
    qsizetype start = 0;
    while (true) {
        qsizetype end = text.indexOf(u'.', start);
        if (end < 0)
            end = text.size();
        const QStringView piece = text.mid(start, end - start);
        // Refuses empty text, "1.", "1..2" and a fifth part.
        if (piece.isEmpty() || count == 4)
            return std::nullopt;
        qint64 value = 0;
        for (const QChar c : piece) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
            // Tested after each digit, so the 64-bit value cannot overflow: 2147483647 passes,
            // 2147483648 does not.
            if (value > std::numeric_limits<qint32>::max())
                return std::nullopt;
        }
        parts[count++] = static_cast<qint32>(value);
        if (end == text.size())
            break;
        start = end + 1;
    }
    if (count < 2)
        return std::nullopt;
    return parts;
}

bool UpdateVersion::isNewer(QStringView remote, QStringView running)
{
    const std::optional<std::array<qint32, 4>> offered = parse(remote);
    if (!offered)
        return false;
    const std::optional<std::array<qint32, 4>> current = parse(running);
    if (!current)
        return false;
    // Arrays compare numerically from the left: 1.10 is newer than 1.9.
    return *current < *offered;
}

} // namespace vexlane
