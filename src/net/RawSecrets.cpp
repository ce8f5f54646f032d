#include "net/RawSecrets.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include <QRegularExpression>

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
// How deep JSON text held in strings is read. A serializer doubles the backslashes of each
// depth, so this is beyond any text it writes; a text made of escaped backslashes alone
// costs no more than this many readings.
constexpr int kDeepest = 32;

constexpr QStringView kHexDigits = u"0123456789abcdef";

// Compared with case folding, so every letter a reader may take for one of the key's
// letters counts.
bool isSecretKey(QStringView name)
{
    return name.size() <= kLongestKey &&
           std::any_of(kSecretKeys.begin(), kSecretKeys.end(), [name](QStringView key) {
               return name.size() == key.size() && name.compare(key, Qt::CaseInsensitive) == 0;
           });
}

// Whether a \u escape standing for `ch`, at any depth, may spell part of a secret key: a
// letter that folds to one of a key's, a digit or letter of another escape's hex, a 'u' or a
// backslash.
bool mayBeKeySpelling(char16_t ch)
{
    const char16_t folded = QChar::toCaseFolded(ch);
    return folded < 0x80 && (QChar::isLetterOrNumber(folded) || folded == u'_' || folded == u'\\');
}

// False only when no secret member can be in the text, at any depth: no \u escape there may
// spell a key, so every key's letters are written out between the end of a quote (" or the 2
// of \u0022) and the start of the next (" or a backslash). Reads the text once and
// allocates nothing, so text without a secret key costs one pass.
bool mayHoldSecretMember(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = text.indexOf(u'\\'); i >= 0; i = text.indexOf(u'\\', i + 1)) {
        if (i + 1 >= size || (text[i + 1] != u'u' && text[i + 1] != u'U'))
            continue;
        if (i + 5 >= size)
            return true;
        char16_t ch = 0;
        for (qsizetype d = i + 2; d < i + 6; ++d) {
            const auto digit = kHexDigits.indexOf(text[d], 0, Qt::CaseInsensitive);
            if (digit < 0)
                return true;
            ch = char16_t(ch * 16 + digit);
        }
        if (mayBeKeySpelling(ch))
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
// the text `depth` times over, with the span of the logged text that spells it.
struct SpelledUnit {
    char16_t ch;
    int depth;
    qsizetype from;
    qsizetype to;
};
using SpelledLayer = std::vector<SpelledUnit>;

// The character the escape at `at` of a layer made at `depth` stands for and how many units
// it takes; no length when `at` starts no escape (a lone or cut backslash stands for itself,
// and so does one before a quote that closes a string of a smaller depth).
std::pair<char16_t, qsizetype> escapeAt(const SpelledLayer& units, qsizetype at, int depth)
{
    const auto size = qsizetype(units.size());
    if (units[at].ch != u'\\' || at + 1 >= size)
        return {units[at].ch, 0};
    if (units[at + 1].ch == u'"' && units[at + 1].depth < depth)
        return {units[at].ch, 0};
    switch (units[at + 1].ch) {
    case u'"':
    case u'\\':
    case u'/':
        return {units[at + 1].ch, 2};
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
            return {units[at].ch, 0};
        int value = 0;
        for (qsizetype i = at + 2; i < at + 6; ++i) {
            const auto digit = kHexDigits.indexOf(QChar(units[i].ch), 0, Qt::CaseInsensitive);
            if (digit < 0)
                return {units[at].ch, 0};
            value = value * 16 + int(digit);
        }
        return {char16_t(value), 6};
    }
    default:
        return {units[at].ch, 0};
    }
}

// The layer under `layer`: each escape becomes the character it stands for, made at
// `depth`; every other unit stays as it is.
SpelledLayer unescapeLayer(const SpelledLayer& layer, int depth)
{
    // `layer` was made at depth - 1.
    SpelledLayer out;
    out.reserve(layer.size());
    for (qsizetype i = 0; i < qsizetype(layer.size());) {
        const auto [ch, length] = escapeAt(layer, i, depth - 1);
        if (length == 0) {
            out.push_back(layer[i]);
            ++i;
        } else {
            out.push_back({ch, depth, layer[i].from, layer[i + length - 1].to});
            i += length;
        }
    }
    return out;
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
    const auto size = qsizetype(layer.size());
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
    while (i < qsizetype(layer.size()) && QChar::isSpace(layer[i].ch))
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

bool overlaps(const std::vector<SecretMember>& found, qsizetype from, qsizetype to)
{
    const auto after =
        std::lower_bound(found.begin(), found.end(), to,
                         [](const SecretMember& s, qsizetype at) { return s.from < at; });
    return after != found.begin() && std::prev(after)->to > from;
}

// The secret members of JSON text made at `depth` of the layer, other than those inside a
// member already found at a smaller depth.
void findSecrets(const SpelledLayer& layer, int depth, qsizetype textSize,
                 const std::vector<SecretMember>& shallower, std::vector<SecretMember>& out)
{
    const auto size = qsizetype(layer.size());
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
        const qsizetype valueTo = value.end < size ? layer[value.end].from : textSize;
        SecretMember s{layer[i].from, layer[i].to, layer[key.end].from,
                       layer[at].to,  valueTo,     value.closed ? layer[value.end].to : valueTo};
        if (overlaps(shallower, s.from, s.to))
            continue;
        out.push_back(s);
        i = value.closed ? value.end : value.end - 1;
    }
}

// Every secret member of JSON text in `text`, at any depth of JSON text held in strings,
// in text order.
std::vector<SecretMember> jsonSecrets(const QString& text)
{
    std::vector<SecretMember> found;
    if (!mayHoldSecretMember(text))
        return found;
    SpelledLayer layer;
    layer.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        layer.push_back({text[i].unicode(), 0, i, i + 1});
    for (int depth = 0; depth <= kDeepest; ++depth) {
        std::vector<SecretMember> more;
        findSecrets(layer, depth, text.size(), found, more);
        if (!more.empty()) {
            std::vector<SecretMember> merged;
            merged.reserve(found.size() + more.size());
            std::merge(
                found.begin(), found.end(), more.begin(), more.end(), std::back_inserter(merged),
                [](const SecretMember& a, const SecretMember& b) { return a.from < b.from; });
            found = std::move(merged);
        }
        const bool escaped = std::any_of(layer.begin(), layer.end(),
                                         [](const SpelledUnit& u) { return u.ch == u'\\'; });
        if (!escaped)
            return found;
        SpelledLayer next = unescapeLayer(layer, depth + 1);
        if (next.size() == layer.size())
            return found; // backslashes that escape nothing
        layer = std::move(next);
    }
    return found;
}

// A form field (password=…&), at the start of the text or after &, ?, ;, a blank or a
// quote: the value runs to the next &, blank or quote, an escaped quote (\" or \u0022)
// included, so a form field in text held inside a string never swallows the members after
// it. Group 1: up to and including the '='.
const QRegularExpression& formField()
{
    static const QRegularExpression re = [] {
        QString keys;
        for (QStringView key : kSecretKeys)
            keys += (keys.isEmpty() ? u""_s : u"|"_s) + key.toString();
        return QRegularExpression(uR"RX(((?<![^&?;\s"])(?:)RX"_s + keys +
                                      uR"RX()=)(?:[^&\s"\\]++|\\(?!"|u0022))*+)RX"_s,
                                  QRegularExpression::CaseInsensitiveOption |
                                      QRegularExpression::UseUnicodePropertiesOption);
    }();
    return re;
}

QString maskFormFields(const QString& text)
{
    if (!text.contains(u'='))
        return text;
    QRegularExpressionMatchIterator it = formField().globalMatch(text);
    if (!it.hasNext())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(done, m.capturedStart(0) - done);
        out += m.capturedView(1);
        out += u"***"_s;
        done = m.capturedEnd(0);
    }
    out += QStringView(text).mid(done);
    return out;
}

template <typename Replace> QString maskWith(const QString& text, Replace&& replace)
{
    if (text.isEmpty())
        return QString();
    const std::vector<SecretMember> secrets = jsonSecrets(text);
    if (secrets.empty())
        return maskFormFields(text);
    QString out;
    out.reserve(text.size());
    const QStringView all(text);
    qsizetype done = 0;
    for (const SecretMember& s : secrets) {
        out += all.mid(done, s.from - done);
        replace(out, all, s);
        done = s.to;
    }
    out += all.mid(done);
    return maskFormFields(out);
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
