#include "net/RawSecrets.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// The member names whose values are secret, besides the names of the headers the program
// sends its own secrets under.
constexpr std::array<std::string_view, 16> kMemberKeys = {
    "apiKey",      "api_key",      "appKey",       "secret",       "client_secret", "passphrase",
    "accessToken", "refreshToken", "sessionToken", "privateKey",   "private_key",   "token",
    "session",     "password",     "owner",        "authorization"};

constexpr auto kSecretKeys = [] {
    std::array<std::string_view, kMemberKeys.size() + RawSecrets::kSecretHeaders.size()> all{};
    std::copy(kMemberKeys.begin(), kMemberKeys.end(), all.begin());
    std::copy(RawSecrets::kSecretHeaders.begin(), RawSecrets::kSecretHeaders.end(),
              all.begin() + kMemberKeys.size());
    return all;
}();

constexpr char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

constexpr qsizetype kLongestKey = [] {
    std::size_t longest = 0;
    for (const std::string_view key : kSecretKeys)
        longest = std::max(longest, key.size());
    return qsizetype(longest);
}();
// The prefix a CGI gateway gives the name of a header it passes on (HTTP_X_AUTHENTICATION).
constexpr std::string_view kHeaderPrefix = "http_";
// The longest name that may be a key's: a key after the gateway prefix.
constexpr qsizetype kLongestName = kLongestKey + qsizetype(kHeaderPrefix.size());
// The longest spelling of a name worth decoding: every letter a six-unit escape.
constexpr qsizetype kLongestKeySpelling = kLongestName * 6;
// How deep JSON text held in strings is read. No program nests JSON text this deep; text
// spelled deeper is masked from where it starts, so each reading is one pass over the text
// and the readings are few.
constexpr int kDeepest = RawSecrets::kDeepestRead;
// Where each unit of the text starts is kept in 32 bits.
constexpr qsizetype kLongestText = std::numeric_limits<qint32>::max();

// `ch` case-folded, quickly for ASCII.
char16_t folded(char16_t ch)
{
    if (ch < 0x80)
        return ch >= u'A' && ch <= u'Z' ? char16_t(ch | 0x20) : ch;
    return QChar::toCaseFolded(ch);
}

// The letters every key starts with, and those every key ends with, lowered, as bits.
// The first letters include the gateway prefix's.
constexpr quint32 keyLetterBits(bool last)
{
    quint32 bits = last ? 0 : quint32(1) << (kHeaderPrefix.front() - 'a');
    for (const std::string_view key : kSecretKeys)
        bits |= quint32(1) << (lowerAscii(last ? key.back() : key.front()) - 'a');
    return bits;
}
constexpr quint32 kFirstLetters = keyLetterBits(false);
constexpr quint32 kLastLetters = keyLetterBits(true);
static_assert(
    [] {
        for (const std::string_view key : kSecretKeys) {
            for (const char c : {lowerAscii(key.front()), lowerAscii(key.back())}) {
                if (c < 'a' || c > 'z')
                    return false;
            }
        }
        return true;
    }(),
    "every secret key starts and ends with an ASCII letter");

// Whether `ch` is, ignoring case, one of the letters of `bits`.
bool isOneOf(char16_t ch, quint32 bits)
{
    const char16_t f = folded(ch);
    return f >= u'a' && f <= u'z' && (bits >> (f - u'a')) & 1;
}

// The value of a hex digit, -1 for any other character.
int hexValue(char16_t ch)
{
    const char16_t lower = ch | 0x20; // 'A'-'F' to 'a'-'f'; no other unit becomes one of these
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    return lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

// Whether `name` spells `key` as a gateway or server may: ignoring case (with case folding,
// so every letter a reader may take for one of the key's letters counts), '-' and '_' alike.
bool spellsKey(QStringView name, std::string_view key)
{
    if (name.size() != qsizetype(key.size()))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t ch = folded(name[i].unicode());
        const char k = lowerAscii(key[std::size_t(i)]);
        if (ch != char16_t(k) && !((ch == u'-' || ch == u'_') && (k == '-' || k == '_')))
            return false;
    }
    return true;
}

// `name` without the gateway prefix, spelt in any case and with '-' or '_'; none when it has
// no such prefix.
std::optional<QStringView> withoutHeaderPrefix(QStringView name)
{
    const auto size = qsizetype(kHeaderPrefix.size());
    if (name.size() <= size || !spellsKey(name.first(size), kHeaderPrefix))
        return std::nullopt;
    return name.sliced(size);
}

bool isSecretKey(QStringView name)
{
    if (name.isEmpty() || name.size() > kLongestName)
        return false;
    const auto spellsAny = [](QStringView n) {
        if (!isOneOf(n.front().unicode(), kFirstLetters) ||
            !isOneOf(n.back().unicode(), kLastLetters))
            return false;
        return std::any_of(kSecretKeys.begin(), kSecretKeys.end(),
                           [n](std::string_view key) { return spellsKey(n, key); });
    };
    if (spellsAny(name))
        return true;
    const std::optional<QStringView> bare = withoutHeaderPrefix(name);
    return bare && spellsAny(*bare);
}

// Whether `name` is a secret key that is also sent as a header (or a header name a gateway
// made of one): a header line `Name: value` of such a name is masked.
bool isSecretHeader(QStringView name)
{
    const std::optional<QStringView> bare = withoutHeaderPrefix(name);
    const QStringView n = bare ? *bare : name;
    return spellsKey(n, "authorization") ||
           std::any_of(RawSecrets::kSecretHeaders.begin(), RawSecrets::kSecretHeaders.end(),
                       [n](std::string_view key) { return spellsKey(n, key); });
}

// Whether `text` ends with a secret key in any of its spellings (a gateway's prefix is part of
// what comes before the key), blanks after it aside.
bool endsWithSecretKey(QStringView text)
{
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    // A quote right after a name ends it ({'X-Authentication': …}, {"token"=>…}).
    if (!text.isEmpty() && (text.back() == u'\'' || text.back() == u'"'))
        text.chop(1);
    if (text.isEmpty() || !isOneOf(text.back().unicode(), kLastLetters))
        return false;
    return std::any_of(kSecretKeys.begin(), kSecretKeys.end(), [text](std::string_view key) {
        const auto size = qsizetype(key.size());
        return text.size() >= size && spellsKey(text.last(size), key);
    });
}

// Whether a \u escape standing for `ch`, at any depth, may spell part of a secret key: a
// letter that folds to one of a key's, '_' or '-', a digit or letter of another escape's
// hex, a 'u' or a backslash.
bool mayBeKeySpelling(char16_t ch)
{
    const char16_t f = folded(ch);
    return f < 0x80 && (QChar::isLetterOrNumber(f) || f == u'_' || f == u'-' || f == u'\\');
}

// False only when no secret can be in the text, at any depth: no \u escape there may spell a
// key, so every key's letters are written out, between the end of a quote (" or the 2 of
// \u0022) and the start of the next (" or a backslash) for a member, and before an '=' or
// the backslash of the escape that spells it for a form field. Reads the text once and
// allocates nothing, so text without a secret key costs one pass.
bool mayHoldSecret(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = text.indexOf(u'\\'); i >= 0; i = text.indexOf(u'\\', i + 1)) {
        if (endsWithSecretKey(text.first(i)))
            return true;
        if (i + 1 >= size || (text[i + 1] != u'u' && text[i + 1] != u'U'))
            continue;
        if (i + 5 >= size)
            return true;
        char16_t ch = 0;
        for (qsizetype d = i + 2; d < i + 6; ++d) {
            const int digit = hexValue(text[d].unicode());
            if (digit < 0)
                return true;
            ch = char16_t(ch * 16 + digit);
        }
        if (mayBeKeySpelling(ch))
            return true;
    }
    for (qsizetype i = text.indexOf(u'='); i >= 0; i = text.indexOf(u'=', i + 1)) {
        if (endsWithSecretKey(text.first(i)))
            return true;
    }
    for (qsizetype i = text.indexOf(u':'); i >= 0; i = text.indexOf(u':', i + 1)) {
        if (endsWithSecretKey(text.first(i)))
            return true;
    }
    const auto opensKey = [text](qsizetype at) {
        return text[at] == u'"' ||
               (text[at] == u'2' && at >= 5 && text[at - 5] == u'\\' &&
                text.sliced(at - 4, 4).compare(u"u002", Qt::CaseInsensitive) == 0);
    };
    const auto closesKey = [text](qsizetype at) { return text[at] == u'"' || text[at] == u'\\'; };
    for (qsizetype i = 0; i < size; ++i) {
        if (!opensKey(i))
            continue;
        qsizetype end = i + 1;
        while (end < size && end - i <= kLongestName + 1 && !closesKey(end))
            ++end;
        if (end < size && closesKey(end) && isSecretKey(text.sliced(i + 1, end - i - 1)))
            return true;
    }
    return false;
}

// One character of the logged text as a JSON reader sees it after decoding the escapes of
// the text `depth` times over, and where its spelling in the logged text starts; it ends
// where the next unit's starts.
struct SpelledUnit {
    char16_t ch;
    quint8 depth;
    qint32 from;
};

// The text as read at one depth: every unit in text order.
struct SpelledLayer {
    std::vector<SpelledUnit> units;
    qsizetype textSize = 0;

    qsizetype size() const { return qsizetype(units.size()); }
    const SpelledUnit& operator[](qsizetype i) const { return units[std::size_t(i)]; }
    /// Where the spelling of unit `i` ends in the logged text.
    qsizetype to(qsizetype i) const { return i + 1 < size() ? (*this)[i + 1].from : textSize; }
    /// Where the spelling of unit `i` starts, the end of the text for the unit after the last.
    qsizetype from(qsizetype i) const { return i < size() ? (*this)[i].from : textSize; }
};

// The character the escape at `at` of a layer made at `depth` stands for and how many units
// it takes; no length when `at` starts no escape (a lone or cut backslash stands for itself,
// and so does one before a quote that closes a string of a smaller depth).
std::pair<char16_t, qsizetype> escapeAt(const SpelledLayer& layer, qsizetype at, int depth)
{
    const qsizetype size = layer.size();
    if (layer[at].ch != u'\\' || at + 1 >= size)
        return {layer[at].ch, 0};
    if (layer[at + 1].ch == u'"' && layer[at + 1].depth < depth)
        return {layer[at].ch, 0};
    switch (layer[at + 1].ch) {
    case u'"':
    case u'\\':
    case u'/':
        return {layer[at + 1].ch, 2};
    case u'b':
        return {u'\b', 2};
    case u'f':
        return {u'\f', 2};
    case u'n':
        return {u'\n', 2};
    case u'r':
        return {u'\r', 2};
    case u't':
        return {u'\t', 2};
    case u'u':
    case u'U': {
        if (at + 5 >= size)
            return {layer[at].ch, 0};
        int value = 0;
        for (qsizetype i = at + 2; i < at + 6; ++i) {
            const int digit = hexValue(layer[i].ch);
            if (digit < 0)
                return {layer[at].ch, 0};
            value = value * 16 + digit;
        }
        return {char16_t(value), 6};
    }
    default:
        return {layer[at].ch, 0};
    }
}

// The first unit of a layer made at `depth` that starts an escape, none when nothing in it
// is escaped.
qsizetype firstEscape(const SpelledLayer& layer, int depth)
{
    for (qsizetype i = 0; i < layer.size(); ++i) {
        if (layer[i].ch == u'\\' && escapeAt(layer, i, depth).second > 0)
            return i;
    }
    return -1;
}

// Turns a layer made at `depth` - 1 into the layer under it, in place: each escape becomes
// the character it stands for, made at `depth`; every other unit stays as it is. False when
// nothing was escaped.
bool unescapeLayer(SpelledLayer& layer, int depth)
{
    const qsizetype size = layer.size();
    qsizetype kept = 0;
    // Each escape is read before anything is written over it: writing never overtakes reading.
    for (qsizetype i = 0; i < size;) {
        const SpelledUnit unit = layer[i];
        const auto [ch, length] =
            unit.ch == u'\\' ? escapeAt(layer, i, depth - 1) : std::pair<char16_t, qsizetype>{};
        if (length == 0) {
            layer.units[std::size_t(kept++)] = unit;
            ++i;
        } else {
            layer.units[std::size_t(kept++)] = {ch, quint8(depth), unit.from};
            i += length;
        }
    }
    layer.units.resize(std::size_t(kept));
    return kept != size;
}

// A string of JSON text at one depth: from its opening quote up to its closing quote, or
// cut where the text or the string holding it ends.
struct SpelledString {
    qsizetype open = 0;
    qsizetype end = 0; // the closing quote, or the unit the cut string stops before
    bool closed = false;
};

SpelledString readSpelledString(const SpelledLayer& layer, qsizetype open, int depth,
                                qsizetype longest)
{
    SpelledString s{open, open + 1, false};
    const qsizetype size = layer.size();
    const auto endsContainer = [&](qsizetype i) {
        return layer[i].ch == u'"' && layer[i].depth < depth;
    };
    while (s.end < size && s.end - open <= longest) {
        const SpelledUnit& u = layer[s.end];
        if (u.ch == u'"') {
            s.closed = u.depth == depth;
            return s;
        }
        if (u.ch == u'\\' && s.end + 1 < size) {
            if (endsContainer(s.end + 1)) {
                ++s.end;
                return s;
            }
            s.end += 2;
        } else {
            ++s.end;
        }
    }
    s.end = std::min(s.end, size);
    return s;
}

// Whether the name a reader gets from the key string `key` is a secret key's; decoded in
// place, never longer than the longest key.
bool isSecretKeyString(const SpelledLayer& layer, const SpelledString& key, int depth)
{
    std::array<char16_t, kLongestName> name{};
    qsizetype size = 0;
    for (qsizetype i = key.open + 1; i < key.end;) {
        if (size == kLongestName)
            return false;
        const auto [ch, length] = escapeAt(layer, i, depth);
        name[std::size_t(size++)] = ch;
        i += std::max<qsizetype>(length, 1);
    }
    return isSecretKey(QStringView(name.data(), size));
}

qsizetype skipBlanks(const SpelledLayer& layer, qsizetype i)
{
    while (i < layer.size() && QChar::isSpace(layer[i].ch))
        ++i;
    return i;
}

// One secret member found in the logged text, by spans of that text.
struct SecretMember {
    qsizetype from;      // the key's opening quote
    qsizetype quoteTo;   // the end of that quote
    qsizetype keyTo;     // the end of the key's name (the start of its closing quote)
    qsizetype valueFrom; // the first unit of the value
    qsizetype valueTo;   // the end of the value
    qsizetype to;        // the end of the member: after its closing quote when it has one
};

// A span of the logged text that is masked whole: a form field's value, or text spelled
// deeper than the masks read.
struct SecretSpan {
    qsizetype from;
    qsizetype to;
};

bool overlaps(const std::vector<SecretMember>& found, qsizetype from, qsizetype to)
{
    const auto after =
        std::lower_bound(found.begin(), found.end(), to,
                         [](const SecretMember& s, qsizetype at) { return s.from < at; });
    return after != found.begin() && std::prev(after)->to > from;
}

// The secret members of JSON text made at `depth` of the layer, other than those inside a
// member already found at a smaller depth.
void findMembers(const SpelledLayer& layer, int depth, const std::vector<SecretMember>& shallower,
                 std::vector<SecretMember>& out)
{
    const qsizetype size = layer.size();
    const auto quoteAt = [&](qsizetype i) {
        return i < size && layer[i].ch == u'"' && layer[i].depth == depth;
    };
    for (qsizetype i = 0; i < size; ++i) {
        if (!quoteAt(i))
            continue;
        const SpelledString key = readSpelledString(layer, i, depth, kLongestKeySpelling);
        if (!key.closed)
            continue;
        qsizetype at = skipBlanks(layer, key.end + 1);
        if (at >= size || layer[at].ch != u':')
            continue;
        at = skipBlanks(layer, at + 1);
        if (!quoteAt(at))
            continue;
        if (!isSecretKeyString(layer, key, depth))
            continue;
        const SpelledString value = readSpelledString(layer, at, depth, size);
        const qsizetype valueTo = layer.from(value.end);
        SecretMember s{layer[i].from, layer.to(i), layer[key.end].from,
                       layer.to(at),  valueTo,     value.closed ? layer.to(value.end) : valueTo};
        if (overlaps(shallower, s.from, s.to))
            continue;
        out.push_back(s);
        i = value.closed ? value.end : value.end - 1;
    }
}

// A unit before which a form field may start: the start of a query, of a field, of a line
// or of a string.
bool startsFormField(char16_t ch)
{
    return ch == u'&' || ch == u'?' || ch == u';' || ch == u'"' || ch == u'\'' || ch == u' ' ||
           (ch > u' ' && ch < 0x80 ? false : QChar::isSpace(ch));
}

// Whether `ch` may be the first letter of a secret key, ignoring case.
bool mayStartKey(char16_t ch)
{
    return isOneOf(ch, kFirstLetters);
}

// Where a form field's value that starts at `from` ends: at the next field, a blank, a quote,
// or a quote escaped at this depth (\" or \u0022), so that a form field in text held in a
// string never swallows the members after it. A quote escaped more deeply is read as the
// value's, and so masked with it, at this depth.
qsizetype formValueEnd(const SpelledLayer& layer, qsizetype from)
{
    const qsizetype size = layer.size();
    for (qsizetype end = from; end < size; ++end) {
        const char16_t ch = layer[end].ch;
        if (ch == u'&' || ch == u'"' || QChar::isSpace(ch))
            return end;
        if (ch != u'\\' || end + 1 >= size)
            continue;
        const char16_t next = layer[end + 1].ch;
        if (next == u'"')
            return end;
        if ((next == u'u' || next == u'U') && end + 5 < size && layer[end + 2].ch == u'0' &&
            layer[end + 3].ch == u'0' && layer[end + 4].ch == u'2' && layer[end + 5].ch == u'2')
            return end;
    }
    return size;
}

// The inside of a quoted form value, by units of a layer made at `depth`.
struct QuotedValue {
    qsizetype from; // after the opening quote
    qsizetype to;   // the closing quote, or where the value is cut off
};

// A form value that opens with a quote at `open`: written out (at any depth up to the
// layer's), or escaped at this depth as \" or \u0022. Its blanks, '&' and quotes escaped
// inside it do not end it; the quote that opened it does, and so does the end of the string
// that holds the field. Without a closing quote it runs to the end of the text. None when no
// quote opens the value.
std::optional<QuotedValue> quotedFormValue(const SpelledLayer& layer, qsizetype open, int depth)
{
    const qsizetype size = layer.size();
    if (open >= size)
        return std::nullopt;
    if (layer[open].ch == u'\'') {
        // Single-quoted (script notation): the next quote not escaped by a backslash closes
        // it; a double quote ends the string that holds the field.
        const quint8 quoteDepth = layer[open].depth;
        for (qsizetype i = open + 1; i < size; ++i) {
            const SpelledUnit& u = layer[i];
            if (u.ch == u'\'' || (u.ch == u'"' && u.depth <= quoteDepth))
                return QuotedValue{open + 1, i};
            if (u.ch == u'\\' && i + 1 < size &&
                (layer[i + 1].ch == u'\'' || layer[i + 1].ch == u'"')) {
                if (layer[i + 1].ch == u'"')
                    return QuotedValue{open + 1, i};
                ++i;
            }
        }
        return QuotedValue{open + 1, size};
    }
    if (layer[open].ch == u'"') {
        // A quote read at depth `quoteDepth`: one of that depth closes it, a shallower one
        // ends the string around the field, deeper ones are the value's.
        const quint8 quoteDepth = layer[open].depth;
        for (qsizetype i = open + 1; i < size;) {
            const SpelledUnit& u = layer[i];
            if (u.ch == u'"' && u.depth <= quoteDepth)
                return QuotedValue{open + 1, i};
            const qsizetype length = u.ch == u'\\' ? escapeAt(layer, i, depth).second : 0;
            i += std::max<qsizetype>(length, 1);
        }
        return QuotedValue{open + 1, size};
    }
    const auto [opening, openLength] = escapeAt(layer, open, depth);
    if (opening != u'"' || openLength == 0)
        return std::nullopt;
    // Escaped at this depth: the next escaped quote closes it (how the escapes inside it
    // read one depth further in is left to that depth's reading, whose mask joins this one),
    // and any quote not escaped here ends the string around the field.
    for (qsizetype i = open + openLength; i < size;) {
        if (layer[i].ch == u'"')
            return QuotedValue{open + openLength, i};
        const auto [ch, length] = escapeAt(layer, i, depth);
        if (length > 0 && ch == u'"')
            return QuotedValue{open + openLength, i};
        i += std::max<qsizetype>(length, 1);
    }
    return QuotedValue{open + openLength, size};
}

// Whether a member of `members` (in text order, none inside another) ends at `at`.
bool memberEndsAt(const std::vector<SecretMember>& members, qsizetype at)
{
    const auto end =
        std::lower_bound(members.begin(), members.end(), at,
                         [](const SecretMember& s, qsizetype position) { return s.to < position; });
    return end != members.end() && end->to == at;
}

// Whether the escape at `at` of a layer stands, read some depths further in, for a quote
// (`\\\"` is a quote two depths in): a form value that opens so is quoted at that depth, and
// read there.
bool opensDeeperQuote(const SpelledLayer& layer, qsizetype at)
{
    // Enough of the spelling for every depth read: each depth at most doubles it.
    constexpr qsizetype kLongestOpening = qsizetype(6) << kDeepest;
    if (at >= layer.size() || layer[at].ch != u'\\')
        return false;
    std::u16string chars;
    for (qsizetype i = at; i < layer.size() && i - at < kLongestOpening; ++i)
        chars.push_back(layer[i].ch);
    for (int depth = 0; depth <= kDeepest && !chars.empty() && chars.front() == u'\\'; ++depth) {
        std::u16string read;
        for (std::size_t i = 0; i < chars.size();) {
            if (chars[i] != u'\\' || i + 1 >= chars.size()) {
                read.push_back(chars[i++]);
                continue;
            }
            const char16_t next = chars[i + 1];
            qsizetype length = 2;
            char16_t ch = next;
            if (next == u'u' || next == u'U') {
                int value = 0;
                for (std::size_t d = i + 2; d < i + 6; ++d) {
                    const int digit = d < chars.size() ? hexValue(chars[d]) : -1;
                    value = digit < 0 ? -1 : value * 16 + digit;
                    if (value < 0)
                        break;
                }
                length = value < 0 ? 0 : 6;
                ch = char16_t(value);
            } else if (next != u'"' && next != u'\\' && next != u'/') {
                length = 0; // \n, \t and the like stand for no quote or backslash
            }
            if (length == 0) {
                read.push_back(chars[i++]);
                continue;
            }
            read.push_back(ch);
            i += std::size_t(length);
        }
        if (read.front() == u'"')
            return true;
        chars = std::move(read);
    }
    return false;
}

// Where a header line's value that starts at `from` ends: at the end of its line (a line
// break, or one escaped as written: \n, \r, \u000a, \u000d), or at a quote, or a quote
// escaped at this depth, that ends the string holding the line. Blanks and '&' are the
// value's.
qsizetype headerValueEnd(const SpelledLayer& layer, qsizetype from)
{
    const qsizetype size = layer.size();
    for (qsizetype end = from; end < size; ++end) {
        const char16_t ch = layer[end].ch;
        if (ch == u'\r' || ch == u'\n' || ch == 0x2028 || ch == 0x2029 || ch == u'"')
            return end;
        if (ch != u'\\' || end + 1 >= size)
            continue;
        const char16_t next = layer[end + 1].ch;
        if (next == u'"' || next == u'n' || next == u'r')
            return end;
        if ((next == u'u' || next == u'U') && end + 5 < size && layer[end + 2].ch == u'0' &&
            layer[end + 3].ch == u'0') {
            const char16_t high = layer[end + 4].ch;
            const char16_t low = folded(layer[end + 5].ch);
            if ((high == u'2' && low == u'2') || (high == u'0' && (low == u'a' || low == u'd')))
                return end;
        }
    }
    return size;
}

bool isBlankOfField(char16_t ch)
{
    return ch == u' ' || ch == u'\t';
}

// The values of the form fields (password=…&) and header lines (X-Authentication: …) of a
// layer made at `depth`: a secret key in any of its spellings at the start of the text or
// after &, ?, ;, a blank, a quote or a masked member, then '=' (for a header line, a secret
// header's name then ':'), with blanks around it or not. A field's value runs to the next &,
// blank or quote, a header line's to the end of its line; either, when a quote opens it, to
// its closing quote.
void findFormFields(const SpelledLayer& layer, int depth, const std::vector<SecretMember>& members,
                    std::vector<SecretSpan>& out)
{
    const qsizetype size = layer.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (!mayStartKey(layer[i].ch) ||
            (i > 0 && !startsFormField(layer[i - 1].ch) && !memberEndsAt(members, layer[i].from)))
            continue;
        std::array<char16_t, kLongestName> name{};
        qsizetype length = 0;
        qsizetype sign = i;
        const auto isQuote = [](char16_t ch) { return ch == u'\'' || ch == u'"'; };
        while (sign < size && length < kLongestName && layer[sign].ch != u'=' &&
               layer[sign].ch != u':' && !isBlankOfField(layer[sign].ch) &&
               !isQuote(layer[sign].ch))
            name[std::size_t(length++)] = layer[sign++].ch;
        // A quote right after the name ends it, as script notation quotes its keys
        // ({'X-Authentication': …}, {"token"=>…}).
        char16_t nameQuote = 0;
        if (sign < size && length > 0 && isQuote(layer[sign].ch))
            nameQuote = layer[sign++].ch;
        while (sign < size && isBlankOfField(layer[sign].ch))
            ++sign;
        if (sign >= size || (layer[sign].ch != u'=' && layer[sign].ch != u':'))
            continue;
        // "=>" is a sign too.
        const bool arrow = layer[sign].ch == u'=' && sign + 1 < size && layer[sign + 1].ch == u'>';
        // 'key': … is a member in script notation, of any secret key; "key": … a JSON
        // member, read (or left, for a number) by findMembers.
        const bool scriptMember = layer[sign].ch == u':' && nameQuote == u'\'';
        const bool headerLine = layer[sign].ch == u':' && !scriptMember;
        if (nameQuote == u'"' && headerLine)
            continue;
        const QStringView key(name.data(), length);
        if (headerLine ? !isSecretHeader(key) : !isSecretKey(key))
            continue;
        qsizetype at = sign + (arrow ? 2 : 1);
        while (at < size && isBlankOfField(layer[at].ch))
            ++at;
        if (const std::optional<QuotedValue> quoted = quotedFormValue(layer, at, depth)) {
            out.push_back({layer.from(quoted->from), layer.from(quoted->to)});
            i = std::max(quoted->from, quoted->to - 1);
            continue;
        }
        // A value quoted deeper in is left to that depth's reading: read here, it would end at
        // the escaped quote and leave a piece of its opening in between.
        if (opensDeeperQuote(layer, at)) {
            i = sign;
            continue;
        }
        const qsizetype end = headerLine ? headerValueEnd(layer, at) : formValueEnd(layer, at);
        out.push_back({layer.from(at), layer.from(end)});
        i = std::max(end - 1, sign);
    }
}

// Every secret of the text, at any depth up to the deepest read, by spans of the text:
// JSON members in text order, and the spans masked whole.
struct Secrets {
    std::vector<SecretMember> members;
    std::vector<SecretSpan> spans;
};

// The text as read at depth 0: every unit is itself.
void readAsWritten(const QString& text, SpelledLayer& layer)
{
    layer.textSize = text.size();
    layer.units.clear();
    layer.units.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i)
        layer.units.push_back({text[i].unicode(), 0, qint32(i)});
}

Secrets findSecrets(const QString& text)
{
    Secrets found;
    if (text.size() > kLongestText) {
        found.spans.push_back({0, text.size()});
        return found;
    }
    SpelledLayer layer;
    readAsWritten(text, layer);
    for (int depth = 0;; ++depth) {
        std::vector<SecretMember> more;
        findMembers(layer, depth, found.members, more);
        if (!more.empty()) {
            std::vector<SecretMember> merged;
            merged.reserve(found.members.size() + more.size());
            std::merge(
                found.members.begin(), found.members.end(), more.begin(), more.end(),
                std::back_inserter(merged),
                [](const SecretMember& a, const SecretMember& b) { return a.from < b.from; });
            found.members = std::move(merged);
        }
        // Form fields as written are read last, when every member they may follow is known.
        if (depth > 0)
            findFormFields(layer, depth, {}, found.spans);
        if (depth == kDeepest) {
            // Text spelled deeper than this is not read: it is masked from where it starts.
            const qsizetype deeper = firstEscape(layer, depth);
            if (deeper >= 0)
                found.spans.push_back({layer[deeper].from, text.size()});
            break;
        }
        if (!unescapeLayer(layer, depth + 1))
            break;
    }
    readAsWritten(text, layer);
    findFormFields(layer, 0, found.members, found.spans);
    std::sort(found.spans.begin(), found.spans.end(), [](const SecretSpan& a, const SecretSpan& b) {
        return a.from < b.from || (a.from == b.from && a.to > b.to);
    });
    return found;
}

template <typename Replace> QString maskWith(const QString& text, Replace&& replace)
{
    if (text.isEmpty())
        return QString();
    if (!mayHoldSecret(text))
        return text;
    const Secrets secrets = findSecrets(text);
    if (secrets.members.empty() && secrets.spans.empty())
        return text;
    QString out;
    out.reserve(text.size());
    const QStringView all(text);
    qsizetype done = 0;
    qsizetype lastSpan = -1;
    auto member = secrets.members.begin();
    auto span = secrets.spans.begin();
    // Members and spans in text order. Where they overlap, what the first left visible of the
    // second is masked too, so nothing of either shows.
    while (member != secrets.members.end() || span != secrets.spans.end()) {
        if (span == secrets.spans.end() ||
            (member != secrets.members.end() && member->from <= span->from)) {
            const SecretMember& s = *member++;
            if (s.from >= done) {
                out += all.mid(done, s.from - done);
                replace(out, all, s);
            } else if (s.to > done) {
                out += u"***"_s;
            }
            done = std::max(done, s.to);
        } else {
            const SecretSpan& s = *span++;
            if (s.from >= done && s.from != lastSpan) {
                out += all.mid(done, s.from - done);
                out += u"***"_s;
                lastSpan = s.from;
            }
            done = std::max(done, s.to);
        }
    }
    out += all.mid(done);
    return out;
}

} // namespace

QString RawSecrets::mask(const QString& text)
{
    return maskWith(text, [](QString& out, QStringView all, const SecretMember& s) {
        // Written with the quote the key opened with: ", \" or \u0022 at their depths.
        const QStringView quote = all.mid(s.from, s.quoteTo - s.from);
        out += quote;
        out += all.mid(s.quoteTo, s.keyTo - s.quoteTo);
        out += quote;
        out += u':';
        out += quote;
        out += u"***"_s;
        out += quote;
    });
}

QString RawSecrets::maskFrame(const QString& text)
{
    return maskWith(text, [](QString& out, QStringView all, const SecretMember& s) {
        out += all.mid(s.from, s.valueFrom - s.from);
        out += u"***"_s;
        out += all.mid(s.valueTo, s.to - s.valueTo);
    });
}

} // namespace vexlane
