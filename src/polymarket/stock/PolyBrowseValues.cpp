/*
 * Turns browse choices into catalogue query values and puts market rows and types into display
 * order. The sort and date helpers map an enum to key and value text, with local days and UTC
 * instants kept apart. Line sorting splits each title into a prefix and its last number, then
 * orders by both. Market type titles and ranks come from one table, with a fallback for types it
 * does not hold. Everything here is stateless, and the current time is passed in by the caller.
 */
#include "polymarket/stock/PolyBrowseValues.h"

#include <algorithm>
#include <limits>

#include "base/Text.h"

namespace vexlane {

namespace {

struct MarketType {
    QStringView key;
    QStringView title;
    qint32 rank;
};

// Searched from the top by exact, case-sensitive key. Types may share a rank, as the two
// first-to-score keys do with 14, so a rank does not identify a type.
constexpr MarketType kMarketTypes[] = {
    {u"winner", u"Winner", 0},
    {u"moneyline", u"Match Odds", 0},
    {u"soccer_halftime_result", u"1st Half Result", 1},
    {u"soccer_second_half_result", u"2nd Half Result", 2},
    {u"both_teams_to_score", u"Both Teams to Score", 3},
    {u"both_teams_to_score_first_half", u"Both Teams to Score 1st Half", 4},
    {u"both_teams_to_score_second_half", u"Both Teams to Score 2nd Half", 5},
    {u"spreads", u"Spreads / Handicap", 6},
    {u"totals", u"Totals / Over-Under", 7},
    {u"first_half_totals", u"1st Half Totals", 8},
    {u"second_half_totals", u"2nd Half Totals", 9},
    {u"soccer_team_totals", u"Team Totals", 10},
    {u"soccer_first_half_team_totals", u"Team Totals 1st Half", 11},
    {u"soccer_second_half_team_totals", u"Team Totals 2nd Half", 12},
    {u"soccer_exact_score", u"Correct Score", 13},
    {u"soccer_first_to_score", u"First Team to Score", 14},
    {u"soccer_first_team_to_score", u"First Team to Score", 14},
    {u"total_corners", u"Total Corners", 15},
    {u"soccer_first_half_total_corners", u"Total Corners 1st Half", 16},
    {u"soccer_second_half_total_corners", u"Total Corners 2nd Half", 17},
    {u"soccer_team_total_corners", u"Team Total Corners", 18},
    {u"soccer_game_corners_odd_even", u"Corners Odd / Even", 19},
    {u"soccer_first_corner", u"First Corner", 20},
};

// Words left out of a title built from an unlisted type; they are compared as whole words,
// ignoring case.
constexpr QStringView kSportWords[] = {u"soccer", u"football", u"basketball", u"baseball",
                                       u"hockey", u"tennis",   u"esports",    u"cricket"};

const MarketType* findType(const std::optional<QString>& type)
{
    if (!type)
        return nullptr;
    for (const MarketType& t : kMarketTypes) {
        if (t.key == *type)
            return &t;
    }
    return nullptr;
}

// Accepts ASCII digits only, whereas QChar::isDigit also takes digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::pair<QString, bool> PolySorts::wire(PolySort sort)
{
    // The flag is true for ascending order, which only EndingSoon uses, so the nearest end comes
    // first. Volume24Hr leaves the switch and shares the final return with any value outside the
    // enum.
    switch (sort) {
    case PolySort::Volume:
        return {QStringLiteral("volume"), false};
    case PolySort::Liquidity:
        return {QStringLiteral("liquidity"), false};
    case PolySort::Newest:
        return {QStringLiteral("startDate"), false};
    case PolySort::EndingSoon:
        return {QStringLiteral("endDate"), true};
    case PolySort::Competitive:
        return {QStringLiteral("competitive"), false};
    case PolySort::Volume24Hr:
        break;
    }
    return {QStringLiteral("volume24hr"), false};
}

bool PolyScopes::appliesTo(const std::optional<PolyCategory>& category)
{
    return category && category->slug == u"sports";
}

std::optional<QDateTime> PolyDateWindows::localFrom(PolyDates dates, const QDateTime& nowLocal)
{
    if (dates != PolyDates::After)
        return std::nullopt;
    // With a local time of 10 May 23:00 at +02:00 this gives 12 May 00:00 at +02:00, the first
    // moment after Tomorrow ends. The offset is the one in force at nowLocal.
    return QDateTime(nowLocal.date().addDays(2), QTime(0, 0), Qt::OffsetFromUTC,
                     nowLocal.offsetFromUtc());
}

PolyDateWindows::Pair PolyDateWindows::day(const QDate& date)
{
    return {QStringLiteral("event_date"), date.toString(u"yyyy-MM-dd")};
}

QString PolyDateWindows::wire(const QDateTime& value)
{
    // Converted before formatting because the Z is literal text: 01:00 on 10 May at +02:00 must be
    // written as 23:00 on 9 May.
    return value.toUTC().toString(u"yyyy-MM-ddTHH:mm:ssZ");
}

QList<PolyDateWindows::Pair> PolyDateWindows::wire(PolyDates dates, const QDateTime& nowLocal)
{
    // Today and Tomorrow use the date of nowLocal as it stands, without converting to UTC, so the
    // day is the user's. All and After add no pair; the bound for After comes from localFrom.
    switch (dates) {
    case PolyDates::Live:
        return {{QStringLiteral("start_date_max"), wire(nowLocal)}};
    case PolyDates::Today:
        return {day(nowLocal.date())};
    case PolyDates::Tomorrow:
        return {day(nowLocal.date().addDays(1))};
    case PolyDates::All:
    case PolyDates::After:
        break;
    }
    return {};
}

std::pair<QString, std::optional<Decimal>> PolyLines::split(QStringView text)
{
    // Scans from the end for the last digit, so words after the number are passed over: "Over 2.5
    // Goals" gives "Over" and 2.5.
    qsizetype last = text.size() - 1;
    while (last >= 0 && !isDigit(text[last]))
        --last;
    if (last < 0)
        return {text.toString(), std::nullopt};
    qsizetype start = last;
    while (start > 0 && (isDigit(text[start - 1]) || text[start - 1] == u'.'))
        --start;
    // A minus directly before the digits belongs to the number, so "Team -1.5" gives "Team" and
    // -1.5.
    if (start > 0 && text[start - 1] == u'-')
        --start;
    const std::optional<Decimal> number =
        Decimal::tryParse(text.mid(start, last - start + 1), NumberStyles::Any);
    // A run of digits and dots that does not parse leaves the title whole, so the row sorts as
    // unnumbered.
    if (!number)
        return {text.toString(), std::nullopt};
    QStringView prefix = text.left(start);
    while (!prefix.isEmpty() && prefix.back().isSpace())
        prefix.chop(1);
    return {prefix.toString(), number};
}

QList<StockMarketRow> PolyLines::sort(const QList<StockMarketRow>& rows)
{
    if (rows.size() <= 1)
        return rows;
    // Holds a pointer into the caller's list, so sorting moves small keys and each row is copied
    // once, at the end.
    struct Keyed {
        QString prefix;
        std::optional<Decimal> number;
        const StockMarketRow* row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(rows.size()));
    bool anyNumber = false;
    for (const StockMarketRow& row : rows) {
        auto [prefix, number] = split(row.title);
        anyNumber = anyNumber || number.has_value();
        keyed.push_back({std::move(prefix), number, &row});
    }
    // Without a number in any title the incoming order is kept; sorting would otherwise turn it
    // alphabetical.
    if (!anyNumber)
        return rows;
    // "Over 10", "over 2.5" and "Over" come out as "over 2.5", "Over 10", "Over", where plain text
    // order would put 10 before 2.5. Rows with equal keys keep their incoming order because the
    // sort is stable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int c = compareIgnoreCase(a.prefix, b.prefix); c != 0)
            return c < 0;
        if (a.number.has_value() != b.number.has_value())
            return a.number.has_value();
        // Two rows without a number compare as equal here, which keeps the ordering strict as the
        // sort requires.
        return a.number && *a.number < *b.number;
    });
    QList<StockMarketRow> out;
    out.reserve(rows.size());
    for (const Keyed& k : keyed)
        out.append(*k.row);
    return out;
}

QString PolyMarketTypes::title(const std::optional<QString>& type)
{
    if (!type || type->isEmpty())
        return QStringLiteral("Markets");
    if (const MarketType* known = findType(type))
        return known->title.toString();
    QStringList parts;
    // An unlisted "soccer_red_cards" becomes "Red Cards". Only the first letter of a word is
    // changed, and a type made up of sport words alone ends as "Markets".
    for (QStringView part : QStringView(*type).split(u'_', Qt::SkipEmptyParts)) {
        const bool sport = std::any_of(std::begin(kSportWords), std::end(kSportWords),
                                       [part](QStringView w) { return equalsIgnoreCase(part, w); });
        if (sport)
            continue;
        parts.append(part.left(1).toString().toUpper() + part.mid(1));
    }
    return parts.isEmpty() ? QStringLiteral("Markets") : parts.join(u' ');
}

qint32 PolyMarketTypes::rank(const std::optional<QString>& type)
{
    const MarketType* known = findType(type);
    // The largest value places unlisted types behind all listed ones when ranks are sorted
    // ascending.
    return known ? known->rank : std::numeric_limits<qint32>::max();
}

} // namespace vexlane
