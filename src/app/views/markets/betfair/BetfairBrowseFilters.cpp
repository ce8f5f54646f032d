/*
 * Builds the fixed filter menus of the Betfair browser and turns the chosen numbers into the time
 * window and flags of a list request. A menu entry carries a small integer; the view model stores
 * it in the settings, clamps it when reading it back and hands it to browse(), which gives it its
 * meaning. The volume choice takes no part in browse(), so whoever loads events has to apply it to
 * the results.
 */
#include "app/views/markets/betfair/BetfairBrowseFilters.h"

#include <algorithm>

#include "app/localization/Loc.h"
#include "app/settings/ISettingManager.h"
#include "app/views/markets/betfair/BetfairLabels.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

struct FilterRow {
    int value;
    const char16_t* nameKey;
    const char16_t* shortKey; // null: the button shows the name
    const char16_t* icon;
};

// The short text is optional: with a null key, or when the lookup gives an empty string, the
// button label falls back to the menu name.
QList<BetfairFilterEntry> entries(const Loc& loc, std::initializer_list<FilterRow> rows)
{
    QList<BetfairFilterEntry> list;
    list.reserve(qsizetype(rows.size()));
    for (const FilterRow& row : rows) {
        BetfairFilterEntry entry;
        entry.value = row.value;
        entry.name = loc.t(QString::fromUtf16(row.nameKey));
        entry.icon = QString::fromUtf16(row.icon);
        entry.label = row.shortKey ? loc.t(QString::fromUtf16(row.shortKey)) : QString();
        if (entry.label.isEmpty())
            entry.label = entry.name;
        list.append(entry);
    }
    return list;
}

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

} // namespace

QList<BetfairFilterEntry> BetfairBrowseFilters::inPlayItems(const Loc& loc)
{
    return entries(loc, {
                            {0, u"Markets_InPlay_All", u"Markets_InPlay_AllShort", u"Infinity"},
                            {1, u"Markets_InPlay_Yes", u"Markets_InPlay_YesShort", u"Radio"},
                            {2, u"Markets_InPlay_No", u"Markets_InPlay_NoShort", u"CirclePause"},
                        });
}

QList<BetfairFilterEntry> BetfairBrowseFilters::turnItems(const Loc& loc)
{
    return entries(loc, {
                            {0, u"Markets_Turn_All", u"Markets_Turn_AllShort", u"Shuffle"},
                            {1, u"Markets_Turn_Yes", u"Markets_Turn_YesShort", u"CirclePlay"},
                            {2, u"Markets_Turn_No", u"Markets_Turn_NoShort", u"CircleStop"},
                        });
}

QList<BetfairFilterEntry> BetfairBrowseFilters::periodItems(const Loc& loc)
{
    // Row order is only what the menu shows; the numbers are what the settings keep and browse()
    // reads. Rows may move, but renumbering one would change the meaning of choices already saved.
    return entries(loc, {
                            {1, u"Markets_Period_2h", u"Markets_Period_2hShort", u"Clock2"},
                            {2, u"Markets_Period_4h", u"Markets_Period_4hShort", u"Clock4"},
                            {3, u"Markets_Period_8h", u"Markets_Period_8hShort", u"Clock8"},
                            {4, u"Markets_Period_12h", u"Markets_Period_12hShort", u"Clock12"},
                            {5, u"Markets_Period_Yesterday", nullptr, u"CalendarMinus"},
                            {0, u"Markets_Period_Today", nullptr, u"CalendarDays"},
                            {6, u"Markets_Period_Tomorrow", nullptr, u"CalendarPlus"},
                        });
}

QList<BetfairFilterEntry> BetfairBrowseFilters::volumeItems(const Loc& loc)
{
    QList<BetfairFilterEntry> list =
        entries(loc, {{0, u"Markets_Volume_Off", u"Markets_Volume_OffShort", u"Coins"}});
    for (const int threshold : kVolumes) {
        // The zero threshold already has its own entry above, whose text takes no amount.
        if (threshold == 0)
            continue;
        const QString amount = BetfairLabels::shortAmount(Decimal(threshold));
        BetfairFilterEntry entry;
        entry.value = threshold;
        entry.name = loc.t(u"Markets_Volume_Min"_s, amount);
        entry.icon = u"Funnel"_s;
        entry.label = loc.t(u"Markets_Volume_MinShort"_s, amount);
        if (entry.label.isEmpty())
            entry.label = entry.name;
        list.append(entry);
    }
    return list;
}

int BetfairBrowseFilters::clampTri(int stored)
{
    // Out-of-range numbers go to the nearest end: -1 becomes 0 and 7 becomes 2.
    return std::clamp(stored, 0, 2);
}

int BetfairBrowseFilters::clampPeriod(int stored)
{
    return std::clamp(stored, 0, 6);
}

int BetfairBrowseFilters::clampVolume(int stored)
{
    // Not moved to the nearest threshold: a stored 5000 becomes 0, which filters nothing.
    return std::find(kVolumes.begin(), kVolumes.end(), stored) != kVolumes.end() ? stored : 0;
}

std::optional<bool> BetfairBrowseFilters::tri(int value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

BetfairBrowse BetfairBrowseFilters::browse(int inPlay, int turnInPlay, int period,
                                           const QDateTime& nowUtc)
{
    // The date below must be read in UTC, or Today would start at another zone's midnight.
    const QDateTime now = nowUtc.toUTC();
    const QDateTime today(now.date(), QTime(0, 0), Qt::UTC);
    BetfairBrowse browse;
    browse.inPlay = tri(inPlay);
    browse.turnInPlay = tri(turnInPlay);
    // The hour windows and Yesterday reach back a whole day from now, not to a midnight.
    constexpr std::array<qint64, 4> kAhead{2 * kHour, 4 * kHour, 8 * kHour, 12 * kHour};
    // For Wednesday 15:30 UTC, period 2 gives Tuesday 15:30 to Wednesday 19:30, period 5 gives
    // Tuesday 15:30 to Wednesday 00:00, and period 6 gives Thursday 00:00 to Friday 00:00. The
    // range test also keeps the index period - 1 within 0..3.
    if (period >= 1 && period <= 4) {
        browse.from = now.addSecs(-kDay);
        browse.to = now.addSecs(kAhead[std::size_t(period - 1)]);
    } else if (period == 5) {
        browse.from = now.addSecs(-kDay);
        browse.to = today;
    } else {
        const QDateTime day = period == 6 ? today.addSecs(kDay) : today;
        browse.from = day;
        browse.to = day.addSecs(kDay);
    }
    return browse;
}

void BetfairBrowseFilters::remember(ISettingManager* settings,
                                    const std::function<void(AppSettings&)>& change)
{
    if (!settings)
        return;
    // The change has run before this call returns, so callers may capture their locals by
    // reference.
    change(settings->settings());
    settings->save();
}

} // namespace vexlane
