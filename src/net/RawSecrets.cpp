#include "net/RawSecrets.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// The member names whose values are secret.
constexpr std::array<QStringView, 16> kSecretKeys = {
    u"apiKey",        u"api_key",    u"appKey",      u"secret",
    u"client_secret", u"passphrase", u"accessToken", u"refreshToken",
    u"sessionToken",  u"privateKey", u"private_key", u"token",
    u"session",       u"password",   u"owner",       u"authorization"};
constexpr qsizetype kLongestKey = 13;
// The longest spelling of a key worth decoding: every letter a six-unit escape.
constexpr qsizetype kLongestKeySpelling = kLongestKey * 6;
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

// The lower case ASCII letters of `letters` as bits, 'a' the lowest.
constexpr quint32 letterBits(std::string_view letters)
{
    quint32 bits = 0;
    for (const char c : letters)
        bits |= quint32(1) << (c - 'a');
    return bits;
}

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

// Compared with case folding, so every letter a reader may take for one of the key's
// letters counts.
bool isSecretKey(QStringView name)
{
    if (name.isEmpty() || name.size() > kLongestKey)
        return false;
    const char16_t first = folded(name.front().unicode());
    const char16_t last = folded(name.back().unicode());
    return std::any_of(kSecretKeys.begin(), kSecretKeys.end(), [&](QStringView key) {
        // Every key is written with its first and last letters in lower case.
        return name.size() == key.size() && first == key.front() && last == key.back() &&
               name.compare(key, Qt::CaseInsensitive) == 0;
    });
}

// Whether `text` ends with a secret key, ignoring case.
bool endsWithSecretKey(QStringView text)
{
    if (text.isEmpty() || !isOneOf(text.back().unicode(), letterBits("ydnrte")))
        return false;
    return std::any_of(kSecretKeys.begin(), kSecretKeys.end(), [text](QStringView key) {
        return text.size() >= key.size() &&
               text.last(key.size()).compare(key, Qt::CaseInsensitive) == 0;
    });
}

// Whether a \u escape standing for `ch`, at any depth, may spell part of a secret key: a
// letter that folds to one of a key's, a digit or letter of another escape's hex, a 'u' or a
// backslash.
bool mayBeKeySpelling(char16_t ch)
{
    const char16_t f = folded(ch);
    return f < 0x80 && (QChar::isLetterOrNumber(f) || f == u'_' || f == u'\\');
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
        while (end < size && end - i <= kLongestKey + 1 && !closesKey(end))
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
    std::array<char16_t, kLongestKey> name{};
    qsizetype size = 0;
    for (qsizetype i = key.open + 1; i < key.end;) {
        if (size == kLongestKey)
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
    return ch == u'&' || ch == u'?' || ch == u';' || ch == u'"' || ch == u' ' ||
           (ch > u' ' && ch < 0x80 ? false : QChar::isSpace(ch));
}

// Whether `ch` may be the first letter of a secret key, ignoring case.
bool mayStartKey(char16_t ch)
{
    return isOneOf(ch, letterBits("acoprst"));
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

// Whether a member of `members` (in text order, none inside another) ends at `at`.
bool memberEndsAt(const std::vector<SecretMember>& members, qsizetype at)
{
    const auto end =
        std::lower_bound(members.begin(), members.end(), at,
                         [](const SecretMember& s, qsizetype position) { return s.to < position; });
    return end != members.end() && end->to == at;
}

// The values of the form fields (password=…&) of the layer: a secret key at the start of
// the text or after &, ?, ;, a blank, a quote or a masked member, then '='; its value runs
// to the next &, blank or quote.
void findFormFields(const SpelledLayer& layer, const std::vector<SecretMember>& members,
                    std::vector<SecretSpan>& out)
{
    const qsizetype size = layer.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (!mayStartKey(layer[i].ch) ||
            (i > 0 && !startsFormField(layer[i - 1].ch) && !memberEndsAt(members, layer[i].from)))
            continue;
        std::array<char16_t, kLongestKey> name{};
        qsizetype length = 0;
        qsizetype equals = i;
        while (equals < size && length < kLongestKey && layer[equals].ch != u'=')
            name[std::size_t(length++)] = layer[equals++].ch;
        if (equals >= size || layer[equals].ch != u'=' ||
            !isSecretKey(QStringView(name.data(), length)))
            continue;
        const qsizetype end = formValueEnd(layer, equals + 1);
        out.push_back({layer.to(equals), layer.from(end)});
        i = end - 1;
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
            findFormFields(layer, {}, found.spans);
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
    findFormFields(layer, found.members, found.spans);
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
