/*
 * Parses the theme table line by line into dictionaries of slots that point at entries.
 * ThemeData::parse() skips comment and blank lines, splits the others into words and feeds them to
 * a Reader, which treats the dictionary opened last as the current one. Values become entries at
 * once, while aliases wait until their dictionary ends, so an alias may name a key further down.
 * finish() must follow the last line to resolve the last dictionary's aliases. A fault found on
 * the way throws, so no half-read theme is returned.
 */
#include "themes/ThemeData.h"

#include <QSet>

#include "base/Error.h"
#include "themes/ThemeVariants_p.h"

namespace vexlane {

namespace {

using namespace Qt::StringLiterals;

using themedetail::kVariants;

[[noreturn]] void fail(int line, const QString& what)
{
    throw FormatException(u"Theme table line "_s + QString::number(line) + u": "_s + what);
}

/// Words of a line; a double-quoted run (no escapes) is one word without its quotes.
QStringList tokens(QStringView line, int lineNo)
{
    // The line: text Title "Two words" gives three words, the last without its quotes. An empty
    // pair of quotes still gives an empty word, so an empty value can be written. A quote inside a
    // bare word, as in a"b, is an ordinary character.
    QStringList out;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        if (line[i] == u'"') {
            const qsizetype end = line.indexOf(u'"', i + 1);
            if (end < 0)
                fail(lineNo, u"unclosed quote"_s);
            out.append(line.mid(i + 1, end - i - 1).toString());
            i = end + 1;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && !line[end].isSpace())
            ++end;
        out.append(line.mid(i, end - i).toString());
        i = end;
    }
    return out;
}

QColor parseColor(const QString& text, int lineNo)
{
    bool ok = false;
    // Exactly nine characters are needed: "#80FF0000" is red with alpha 128, while "#FF0000" is
    // refused. fromRgba() below keeps the alpha, which QColor's constructor from a QRgb would
    // ignore.
    const uint argb = text.size() == 9 && text.startsWith(u'#') ? text.mid(1).toUInt(&ok, 16) : 0;
    if (!ok)
        fail(lineNo, u"expected a colour #AARRGGBB, got '"_s + text + u"'"_s);
    return QColor::fromRgba(argb);
}

qreal parseNumber(const QString& text, int lineNo)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        fail(lineNo, u"expected a number, got '"_s + text + u"'"_s);
    return value;
}

// "4" puts 4 on all four sides; "1,2,3,4" is left, top, right, bottom.
QMarginsF parseThickness(const QString& text, int lineNo)
{
    const QStringList parts = text.split(u',');
    if (parts.size() == 1) {
        const qreal all = parseNumber(parts[0], lineNo);
        return {all, all, all, all};
    }
    if (parts.size() != 4)
        fail(lineNo, u"expected one or four lengths, got '"_s + text + u"'"_s);
    return {parseNumber(parts[0], lineNo), parseNumber(parts[1], lineNo),
            parseNumber(parts[2], lineNo), parseNumber(parts[3], lineNo)};
}

// An alias waiting for its dictionary to end; the line is kept so that a missing target can be
// reported where the alias stands.
struct PendingAlias {
    QString key;
    QString target;
    int line = 0;
};

// Builds the theme from lines already split into words. It holds references to the data and the
// font callback, so both must outlive it.
class Reader {
public:
    Reader(ThemeData& data, const std::function<QString(const QStringList&)>& resolveFont)
        : m_data(data), m_resolveFont(resolveFont)
    {
    }

    void line(const QStringList& words, int lineNo)
    {
        const QString& kind = words[0];
        if (kind == u"dictionary") {
            startDictionary(words, lineNo);
            return;
        }
        if (m_data.dictionaries.empty())
            fail(lineNo, u"an entry before the first dictionary"_s);
        if (words.size() < 2)
            fail(lineNo, u"an entry without a key"_s);
        const QString& key = words[1];
        // Keys are unique within one dictionary across all kinds. The set is cleared when a new
        // dictionary starts, so a later one may define the same key again.
        if (m_keys.contains(key))
            fail(lineNo, u"'"_s + key + u"' is defined twice in "_s + dictionary().name);
        m_keys.insert(key);
        const QStringList values = words.mid(2);
        if (kind == u"brush")
            brush(key, values, lineNo);
        else if (kind == u"alias")
            alias(key, values, lineNo);
        else if (kind == u"number")
            shared(ThemeEntry::Kind::Number, key, values, lineNo);
        else if (kind == u"corner")
            shared(ThemeEntry::Kind::CornerRadius, key, values, lineNo);
        else if (kind == u"thickness")
            shared(ThemeEntry::Kind::Thickness, key, values, lineNo);
        else if (kind == u"font")
            shared(ThemeEntry::Kind::FontFamily, key, values, lineNo);
        else if (kind == u"geometry")
            shared(ThemeEntry::Kind::Geometry, key, values, lineNo);
        else if (kind == u"text")
            text(key, values, lineNo);
        else
            fail(lineNo, u"unknown entry kind '"_s + kind + u"'"_s);
    }

    void finish() { resolveAliases(); }

private:
    ThemeDictionary& dictionary() { return m_data.dictionaries.back(); }

    void startDictionary(const QStringList& words, int lineNo)
    {
        if (words.size() != 3 || (words[2] != u"resources" && words[2] != u"base"))
            fail(lineNo, u"expected: dictionary <Name> resources|base"_s);
        for (const ThemeDictionary& d : m_data.dictionaries) {
            if (d.name == words[1])
                fail(lineNo, u"dictionary "_s + words[1] + u" is listed twice"_s);
        }
        // Must come before the new dictionary is appended, since the pending aliases belong to the
        // one that is still last.
        resolveAliases();
        m_keys.clear();
        ThemeDictionary& d = m_data.dictionaries.emplace_back();
        d.name = words[1];
        d.isBase = words[2] == u"base";
    }

    // Appends an entry tied to the current dictionary. The reference stays valid because a deque
    // does not move its elements when it grows at the end; the slots rely on this for their
    // pointers.
    ThemeEntry& newEntry(ThemeEntry::Kind kind, const QString& key)
    {
        ThemeEntry& e = m_data.entries.emplace_back();
        e.kind = kind;
        e.key = key;
        e.dictionary = static_cast<int>(m_data.dictionaries.size()) - 1;
        return e;
    }

    void expectValues(const QStringList& values, qsizetype min, qsizetype max, int lineNo)
    {
        if (values.size() < min || values.size() > max)
            fail(lineNo, u"wrong number of values"_s);
    }

    void brush(const QString& key, const QStringList& values, int lineNo)
    {
        expectValues(values, 1, 2, lineNo);
        // One value serves both variants through a single shared entry; two values make one entry
        // per variant, the first for Light (index 0) and the second for Dark (index 1).
        if (values.size() == 1) {
            ThemeEntry& e = newEntry(ThemeEntry::Kind::Brush, key);
            e.color = parseColor(values[0], lineNo);
            dictionary().shared.push_back({key, &e, false});
            return;
        }
        for (ThemeVariant v : kVariants) {
            ThemeEntry& e = newEntry(ThemeEntry::Kind::Brush, key);
            e.color = parseColor(values[static_cast<int>(v)], lineNo);
            dictionary().variants[static_cast<int>(v)].push_back({key, &e, false});
        }
    }

    void text(const QString& key, const QStringList& values, int lineNo)
    {
        expectValues(values, 1, 2, lineNo);
        if (values.size() == 1) {
            newEntry(ThemeEntry::Kind::Text, key).text = values[0];
            dictionary().shared.push_back({key, &m_data.entries.back(), false});
            return;
        }
        for (ThemeVariant v : kVariants) {
            ThemeEntry& e = newEntry(ThemeEntry::Kind::Text, key);
            e.text = values[static_cast<int>(v)];
            dictionary().variants[static_cast<int>(v)].push_back({key, &e, false});
        }
    }

    void shared(ThemeEntry::Kind kind, const QString& key, const QStringList& values, int lineNo)
    {
        expectValues(values, 1, 1, lineNo);
        ThemeEntry& e = newEntry(kind, key);
        switch (kind) {
        case ThemeEntry::Kind::Number:
        case ThemeEntry::Kind::CornerRadius:
            e.number = parseNumber(values[0], lineNo);
            break;
        case ThemeEntry::Kind::Thickness:
            e.thickness = parseThickness(values[0], lineNo);
            break;
        // Keeps the list as written beside the resolved family: "A, B" reaches the callback as "A"
        // and "B", and its answer becomes the entry's text.
        case ThemeEntry::Kind::FontFamily: {
            e.familyList = values[0];
            QStringList families;
            for (const QString& f : values[0].split(u','))
                families.append(f.trimmed());
            e.text = m_resolveFont(families);
            break;
        }
        case ThemeEntry::Kind::Geometry:
            e.text = values[0];
            break;
        // Brush and Text entries are made by methods of their own; the cases keep the switch
        // covering every kind.
        case ThemeEntry::Kind::Brush:
        case ThemeEntry::Kind::Text:
            break;
        }
        dictionary().shared.push_back({key, &e, false});
    }

    // An alias goes into both variant sets, even when its target turns out to be a shared entry,
    // since where the target lives may not be known yet.
    void alias(const QString& key, const QStringList& values, int lineNo)
    {
        expectValues(values, 1, 1, lineNo);
        m_aliases.push_back({key, values[0], lineNo});
        // Placeholders keep the dictionary's key order; the entries come once all targets
        // of the dictionary are known.
        for (auto& set : dictionary().variants)
            set.push_back({key, nullptr, true});
    }

    // Points each pending alias's slots at the target's entry for the same variant: an alias of a
    // two-value brush yields the Light entry under Light and the Dark entry under Dark. A target
    // found only in another dictionary counts as missing.
    void resolveAliases()
    {
        if (m_data.dictionaries.empty())
            return;
        ThemeDictionary& d = dictionary();
        for (const PendingAlias& a : m_aliases) {
            for (ThemeVariant v : kVariants) {
                auto& set = d.variants[static_cast<int>(v)];
                const ThemeEntry* target = find(d, a.target, v);
                if (!target)
                    fail(a.line, u"alias "_s + a.key + u" names a missing key '"_s + a.target +
                                     u"' in "_s + d.name);
                for (ThemeSlot& slot : set) {
                    if (slot.isAlias && slot.key == a.key)
                        slot.entry = target;
                }
            }
        }
        m_aliases.clear();
    }

    // Skips alias slots, whose entry may still be null, so an alias of an alias is reported as a
    // missing key.
    static const ThemeEntry* find(const ThemeDictionary& d, const QString& key, ThemeVariant v)
    {
        for (const ThemeSlot& s : d.shared) {
            if (s.key == key)
                return s.entry;
        }
        for (const ThemeSlot& s : d.variants[static_cast<int>(v)]) {
            if (s.key == key && !s.isAlias)
                return s.entry;
        }
        return nullptr;
    }

    ThemeData& m_data;
    const std::function<QString(const QStringList&)>& m_resolveFont;
    QSet<QString> m_keys;
    std::vector<PendingAlias> m_aliases;
};

} // namespace

ThemeData ThemeData::parse(QStringView text,
                           const std::function<QString(const QStringList&)>& resolveFont)
{
    ThemeData data;
    Reader reader(data, resolveFont);
    int lineNo = 0;
    for (QStringView line : text.split(u'\n')) {
        // The count rises before any skip, so reported numbers match the table's own lines,
        // comments and blanks included.
        ++lineNo;
        // Comments take whole lines: colours and quoted texts hold '#' too.
        if (line.trimmed().startsWith(u'#'))
            continue;
        const QStringList words = tokens(line, lineNo);
        if (words.isEmpty())
            continue;
        reader.line(words, lineNo);
    }
    reader.finish();
    return data;
}

QString pickFontFamily(const QStringList& families,
                       const std::function<bool(const QString&)>& isInstalled,
                       const QString& fixedFamily)
{
    // The first match wins and "monospace" ends the search: for "X, monospace, Y" with X not
    // installed the result is fixedFamily, and Y is not asked about. Empty names are passed over.
    for (const QString& family : families) {
        if (family.compare(u"monospace", Qt::CaseInsensitive) == 0)
            return fixedFamily;
        if (!family.isEmpty() && isInstalled(family))
            return family;
    }
    return fixedFamily;
}

} // namespace vexlane
