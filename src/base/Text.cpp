/*
 * Compares, searches and hashes UTF-16 text without regard to case, tests for blank text and
 * escapes control characters for the log. Comparison, search and hash fold each unit through the
 * same helper, so texts that compare equal also hash alike; a change to the folding has to reach
 * them all. The functions keep no state between calls.
 */
#include "base/Text.h"

#include <algorithm>

#include <QHashFunctions>

namespace vexlane {

namespace {

inline char16_t upper(char16_t c) noexcept
{
    // ASCII skips the Unicode table: 'a' (97) becomes 'A' (65). Other units are mapped singly, so
    // halves of a surrogate pair stay as they are.
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return QChar::toUpper(c);
}

// Does no bounds check: callers must ensure that `at` is not negative and `at + part.size()` does
// not exceed `text.size()`.
inline bool sameAt(QStringView text, qsizetype at, QStringView part) noexcept
{
    for (qsizetype j = 0; j < part.size(); ++j)
        if (upper(text[at + j].unicode()) != upper(part[j].unicode()))
            return false;
    return true;
}

} // namespace

int compareIgnoreCase(QStringView a, QStringView b) noexcept
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = upper(a[i].unicode());
        const char16_t y = upper(b[i].unicode());
        // The units widen to int first, so the difference keeps its sign: "a" against "_" gives 65
        // - 95 = -30.
        if (x != y)
            return int(x) - int(y);
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equalsIgnoreCase(QStringView a, QStringView b) noexcept
{
    // Folding never changes the length, so unequal sizes settle the answer without a scan.
    return a.size() == b.size() && compareIgnoreCase(a, b) == 0;
}

qsizetype indexOfIgnoreCase(QStringView text, QStringView part, qsizetype from) noexcept
{
    if (from < 0)
        from = 0;
    // An empty part matches at `from` itself, the end of the text included; past the end gives -1.
    if (part.isEmpty())
        return from <= text.size() ? from : -1;
    for (qsizetype i = from; i + part.size() <= text.size(); ++i)
        if (sameAt(text, i, part))
            return i;
    return -1;
}

bool containsIgnoreCase(QStringView text, QStringView part) noexcept
{
    return indexOfIgnoreCase(text, part) >= 0;
}

bool startsWithIgnoreCase(QStringView text, QStringView prefix) noexcept
{
    return prefix.size() <= text.size() && sameAt(text, 0, prefix);
}

bool endsWithIgnoreCase(QStringView text, QStringView suffix) noexcept
{
    return suffix.size() <= text.size() && sameAt(text, text.size() - suffix.size(), suffix);
}

size_t hashIgnoreCase(QStringView s, size_t seed) noexcept
{
    size_t h = seed ^ 0x9e3779b97f4a7c15ull;
    for (QChar c : s)
        h = (h ^ upper(c.unicode())) * 0x100000001b3ull;
    return h;
}

bool isBlank(QStringView s) noexcept
{
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

QString escapeControls(const QString& text)
{
    // Tab stays; every other C0 control, DEL, the C1 controls (NEL among them) and the line
    // and paragraph separators are escaped.
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t') || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
    };
    const auto first = std::find_if(text.begin(), text.end(), isControl);
    if (first == text.end())
        return text;
    QString out;
    out.reserve(text.size() + 16);
    out.append(QStringView(text.begin(), first));
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    for (auto it = first; it != text.end(); ++it) {
        const char16_t u = it->unicode();
        if (!isControl(*it)) {
            out += *it;
        } else if (u == u'\r') {
            out += u"\\r";
        } else if (u == u'\n') {
            out += u"\\n";
        } else {
            const char16_t escape[] = {u'\\',
                                       u'u',
                                       kHex[(u >> 12) & 0xf],
                                       kHex[(u >> 8) & 0xf],
                                       kHex[(u >> 4) & 0xf],
                                       kHex[u & 0xf]};
            out.append(reinterpret_cast<const QChar*>(escape), 6);
        }
    }
    return out;
}

} // namespace vexlane
