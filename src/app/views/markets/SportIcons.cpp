/*
 * Turns a free-text sport or category name into artwork by cutting it into lower-case words and
 * comparing these with the word patterns of two constant tables. Both lookups share the same word
 * cutter and matcher but choose differently: resolve() takes the first hit in table order and
 * falls back to a default, while picture() takes the longest pattern and may return nothing. Row
 * order therefore carries meaning in the icon table, and in the picture table only between
 * patterns of equal length.
 */
#include "app/views/markets/SportIcons.h"

#include <vector>

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

// The words are split once, when the table is built, so a lookup does not split patterns again.
// The whole pattern is kept because picture() ranks by its length.
struct Entry {
    QString pattern;
    QStringList words; // the pattern split at blanks, empty pieces dropped
    QString value;
};

std::vector<Entry> build(std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows)
{
    std::vector<Entry> table;
    table.reserve(rows.size());
    for (const auto& [pattern, value] : rows) {
        const QString text = QString::fromUtf16(pattern);
        table.push_back({text, text.split(u' ', Qt::SkipEmptyParts), QString::fromUtf16(value)});
    }
    return table;
}

// Searched in order: the first match wins, so the more telling words come first.
const std::vector<Entry>& iconTable()
{
    // "World Politics" shows why order counts: "politic" stands above "world", so the result is
    // "Landmark" and not "Earth". Patterns are lower-case, as names are lower-cased before the
    // comparison, and may be word stems: "econom" covers "economy" and "economics".
    static const std::vector<Entry> table = build({
        {u"soccer", u"Goal"},
        {u"football", u"Goal"},
        {u"volleyball", u"Volleyball"},
        {u"basketball", u"Target"},
        {u"tennis", u"CircleDot"},
        {u"baseball", u"Diamond"},
        {u"cricket", u"Fence"},
        {u"hockey", u"Disc3"},
        {u"rugby", u"Egg"},
        {u"golf", u"FlagTriangleRight"},
        {u"boxing", u"Swords"},
        {u"mma", u"Swords"},
        {u"ufc", u"Swords"},
        {u"fight", u"Swords"},
        {u"cycling", u"Bike"},
        {u"motor", u"CarFront"},
        {u"racing", u"CarFront"},
        {u"formula", u"CarFront"},
        {u"esport", u"Gamepad2"},
        {u"gaming", u"Gamepad2"},
        {u"sports", u"Trophy"},
        {u"geopolitic", u"Globe"},
        {u"politic", u"Landmark"},
        {u"election", u"Vote"},
        {u"crypto", u"Bitcoin"},
        {u"bitcoin", u"Bitcoin"},
        {u"finance", u"ChartCandlestick"},
        {u"earnings", u"ChartNoAxesCombined"},
        {u"econom", u"Banknote"},
        {u"tech", u"Cpu"},
        {u"culture", u"Clapperboard"},
        {u"science", u"FlaskConical"},
        {u"world", u"Earth"},
        {u"weather", u"CloudRain"},
    });
    return table;
}

// Picture ids are the Betfair event type ids the pictures are named after.
const std::vector<Entry>& pictureTable()
{
    // A longer pattern beats a shorter one wherever it stands: "Table Tennis" matches both
    // "tennis" (6 characters) and "table tennis" (12), and gets 72382.
    static const std::vector<Entry> table = build({
        {u"soccer", u"1"},
        {u"tennis", u"2"},
        {u"table tennis", u"72382"},
        {u"golf", u"3"},
        {u"cricket", u"4"},
        {u"rugby", u"5"},
        {u"boxing", u"6"},
        {u"mma", u"6"},
        {u"ufc", u"6"},
        {u"horse", u"7"},
        {u"motor", u"8"},
        {u"formula", u"8"},
        {u"racing", u"8"},
        {u"handball", u"1477"},
        {u"darts", u"3503"},
        {u"greyhound", u"4339"},
        {u"snooker", u"6422"},
        {u"nfl", u"6423"},
        {u"american football", u"6423"},
        {u"baseball", u"7511"},
        {u"basketball", u"7522"},
        {u"hockey", u"7524"},
        {u"esport", u"27454571"},
        {u"gaming", u"27454571"},
        {u"volleyball", u"998917"},
        {u"financ", u"6231"},
    });
    return table;
}

// A name of punctuation alone, such as "--", is not blank here, but it yields no words and so
// matches nothing either.
bool isBlank(const std::optional<QString>& name)
{
    return !name || name->trimmed().isEmpty();
}

// Slides the pattern along the name. "american football" fits "American Footballers", since the
// last word need only begin the name's word. A hit inside a word does not count: "mma" does not
// match "Gamma".
bool matchWords(const QStringList& nameWords, const QStringList& patternWords)
{
    const qsizetype count = patternWords.size();
    // Without this an empty pattern would reach index -1 below.
    if (count == 0)
        return false;
    // A name with fewer words than the pattern never enters the loop.
    for (qsizetype at = 0; at + count <= nameWords.size(); ++at) {
        bool same = true;
        // Stops short of the last pattern word, which gets the prefix test instead; for a one-word
        // pattern the loop does nothing.
        for (qsizetype i = 0; i + 1 < count && same; ++i)
            same = nameWords[at + i] == patternWords[i];
        if (same && nameWords[at + count - 1].startsWith(patternWords[count - 1]))
            return true;
    }
    return false;
}

} // namespace

// "HORSE_RACING" gives "horse" and "racing"; "Men's" gives "men" and "s"; "F1" stays one word.
QStringList SportIcons::words(QStringView text)
{
    QStringList words;
    QString word;
    // One UTF-16 unit at a time with the simple (culture-free) lower-case mapping: a
    // surrogate is neither letter nor digit and ends a word.
    for (const QChar unit : text) {
        const QChar lower = unit.toLower();
        if (lower.isLetter() || lower.category() == QChar::Number_DecimalDigit) {
            word.append(lower);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    // The last word has no separator after it, so it is added here.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool SportIcons::matches(const std::optional<QString>& name, QStringView pattern)
{
    if (isBlank(name))
        return false;
    // Split the same way as the table patterns, but not lower-cased: a pattern with a capital
    // letter cannot match.
    QStringList patternWords;
    for (const QStringView piece : pattern.split(u' ', Qt::SkipEmptyParts))
        patternWords.append(piece.toString());
    return matchWords(words(*name), patternWords);
}

QString SportIcons::resolve(const std::optional<QString>& name)
{
    if (!isBlank(name)) {
        const QStringList nameWords = words(*name);
        for (const Entry& entry : iconTable()) {
            if (matchWords(nameWords, entry.words))
                return entry.value;
        }
    }
    return u"CircleDot"_s;
}

std::optional<QString> SportIcons::picture(const std::optional<QString>& name)
{
    if (isBlank(name))
        return std::nullopt;
    const QStringList nameWords = words(*name);
    const Entry* best = nullptr;
    for (const Entry& entry : pictureTable()) {
        // The cheap length test comes first and spares the word comparison. Being strict, it keeps
        // the earlier entry on a tie. `best` may point into the table because the table is not
        // changed once built.
        if ((!best || entry.pattern.size() > best->pattern.size()) &&
            matchWords(nameWords, entry.words))
            best = &entry;
    }
    if (!best)
        return std::nullopt;
    return pictureFolder() + best->value + u".svg"_s;
}

QString SportIcons::pictureFolder()
{
    return u"qrc:/Vexlane/App/assets/Sport/"_s;
}

} // namespace vexlane
