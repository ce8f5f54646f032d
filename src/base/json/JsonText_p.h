#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include "base/json/JsonOptions.h"

// Text pieces of the JSON layer: error prefixes and string escaping.
namespace vexlane::jsontext {

/// "Betfair JSON: " for the component "Betfair", "JSON: " without one.
QString errorPrefix(std::string_view component);

/// Appends `text` as a quoted JSON string.
void appendQuoted(QByteArray& out, QStringView text, JsonEscaping escaping);
/// The same for UTF-8 input; a malformed byte sequence is written as U+FFFD.
void appendQuoted(QByteArray& out, std::string_view utf8, JsonEscaping escaping);

} // namespace vexlane::jsontext

namespace vexlane::jsondetail {

/// Deeper documents are refused, as the serializer the exchanges are used to does; the scan
/// leaves such text to the document read.
constexpr int kMaxDepth = 64;
/// The UTF-8 byte order mark, skipped before a document.
constexpr char kBom[] = "\xEF\xBB\xBF";

/// Whether member `name` is `key`: exactly, or ignoring case (ordinal over upper-cased
/// units, names outside ASCII through base/Text) when `ignoreCase`.
bool sameName(std::string_view name, std::string_view key, bool ignoreCase);

bool asciiEqualIgnoringCase(std::string_view a, std::string_view b) noexcept;

/// ASCII name and key: the exact spelling first, the other case only when allowed.
inline bool sameAsciiName(std::string_view name, std::string_view key, bool ignoreCase) noexcept
{
    if (name.size() != key.size())
        return false;
    size_t i = 0;
    while (i < key.size() && name[i] == key[i])
        ++i;
    return i == key.size() || (ignoreCase && asciiEqualIgnoringCase(name, key));
}

/// Integer text as the number parsers of the exchanges' serializer take it: an optional
/// sign ('+' only inside strings, where the number grammar does not apply) and digits.
template <typename I>
std::from_chars_result parseWhole(std::string_view s, bool allowPlus, I& out) noexcept
{
    const char* first = s.data();
    const char* last = first + s.size();
    if (allowPlus && first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    return std::from_chars(first, last, out);
}

/// An ISO 8601 date-time as parseIsoDateTime reads it; nullopt for anything else.
std::optional<QDateTime> isoDateTime(std::string_view text);

/// Short texts that come again and again in a stream of documents (message kinds, market
/// ids, status words): the last text seen per slot is kept, and the same bytes read again
/// give a shared copy of it rather than a new allocation. Belongs to one reader, so one
/// thread.
class TextCache {
public:
    QString text(std::string_view utf8);

private:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kMaxBytes = 32;
    struct Slot {
        QString text;
        size_t size = 0; // 0: empty slot (empty texts are never kept)
        char bytes[kMaxBytes];
    };
    Slot m_slots[kSlots];
};

} // namespace vexlane::jsondetail
