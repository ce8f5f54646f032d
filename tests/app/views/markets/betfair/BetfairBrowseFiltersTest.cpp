// The Betfair browser's fixed filter menus in English, the time windows of each period on
// both sides of UTC midnight, and how a choice is stored.
#include <gtest/gtest.h>

#include "app/localization/Loc.h"
#include "app/services/AccountServiceFakes.h"
#include "app/views/markets/betfair/BetfairBrowseFilters.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Pins down the static functions of BetfairBrowseFilters, which need no page or adapter: the menu
// entries, the browse built from the chosen values, the clamping of stored values and the saving
// of a choice. The current time is passed in, so the windows can be checked against fixed moments.
// This helper and the next reduce a menu to one column, so that a single comparison covers its
// values or labels together with their order.
QList<int> filterValues(const QList<BetfairFilterEntry>& entries)
{
    QList<int> list;
    for (const BetfairFilterEntry& e : entries)
        list.append(e.value);
    return list;
}

QStringList entryLabels(const QList<BetfairFilterEntry>& entries)
{
    QStringList list;
    for (const BetfairFilterEntry& e : entries)
        list.append(e.label);
    return list;
}

TEST(BetfairBrowseFiltersTest, MenusInTheirOrderWithEnglishTextsAndIcons)
{
    const Loc& loc = Loc::instance();
    const QList<BetfairFilterEntry> inPlay = BetfairBrowseFilters::inPlayItems(loc);
    EXPECT_EQ(filterValues(inPlay), (QList<int>{0, 1, 2}));
    // The fields are value, name, icon and label; the label is the shorter text, here "Pre-play"
    // for "Not in-play".
    EXPECT_EQ(inPlay[2],
              (BetfairFilterEntry{2, u"Not in-play"_s, u"CirclePause"_s, u"Pre-play"_s}));
    EXPECT_EQ(entryLabels(inPlay), (QStringList{u"All"_s, u"In-play"_s, u"Pre-play"_s}));

    const QList<BetfairFilterEntry> turn = BetfairBrowseFilters::turnItems(loc);
    EXPECT_EQ(filterValues(turn), (QList<int>{0, 1, 2}));
    EXPECT_EQ(turn[1], (BetfairFilterEntry{1, u"Turns in-play"_s, u"CirclePlay"_s, u"Turns"_s}));

    const QList<BetfairFilterEntry> period = BetfairBrowseFilters::periodItems(loc);
    // Position and value differ in this menu: Today has value 0 but sits at index 5, while value 5
    // is Yesterday at index 4. Code that maps a choice must use the value.
    EXPECT_EQ(filterValues(period), (QList<int>{1, 2, 3, 4, 5, 0, 6}));
    EXPECT_EQ(entryLabels(period), (QStringList{u"2h"_s, u"4h"_s, u"8h"_s, u"12h"_s, u"Yesterday"_s,
                                                u"Today"_s, u"Tomorrow"_s}));
    EXPECT_EQ(period[5].icon, u"CalendarDays"_s);

    const QList<BetfairFilterEntry> volume = BetfairBrowseFilters::volumeItems(loc);
    // Here the value is the amount itself, with 0 for no limit, not an index as in the other
    // menus.
    EXPECT_EQ(filterValues(volume), (QList<int>{0, 1000, 10000, 100000}));
    QStringList names;
    for (const BetfairFilterEntry& e : volume)
        names.append(e.name);
    EXPECT_EQ(names, (QStringList{u"Any volume"_s, u"Matched from 1K"_s, u"Matched from 10K"_s,
                                  u"Matched from 100K"_s}));
    EXPECT_EQ(entryLabels(volume), (QStringList{u"Any"_s, u"1K+"_s, u"10K+"_s, u"100K+"_s}));
    EXPECT_EQ(volume[0].icon, u"Coins"_s);
    EXPECT_EQ(volume[3].icon, u"Funnel"_s);
}

TEST(BetfairBrowseFiltersTest, PeriodWindowsAroundUtcMidnight)
{
    const auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
    };
    struct Case {
        const char* name;
        QDateTime now;
        int period;
        QDateTime from;
        QDateTime to;
    };
    // Only an hour apart but on different UTC days, so a window built from the wrong day shows up
    // in one of the two sets.
    const QDateTime late = at(10, 23, 30);
    const QDateTime early = at(11, 0, 30);
    // Periods 1 to 4 run from 24 hours before now to 2, 4, 8 or 12 hours after it: 23:30 on the
    // 10th with period 1 gives 23:30 on the 9th to 01:30 on the 11th. Yesterday also starts 24
    // hours back but ends at today's midnight, so late in the day it covers just 30 minutes. Today
    // and Tomorrow are whole UTC days, and an unknown period counts as Today.
    const Case cases[] = {
        {"Late2h", late, 1, at(9, 23, 30), at(11, 1, 30)},
        {"Late4h", late, 2, at(9, 23, 30), at(11, 3, 30)},
        {"Late8h", late, 3, at(9, 23, 30), at(11, 7, 30)},
        {"Late12h", late, 4, at(9, 23, 30), at(11, 11, 30)},
        {"LateYesterday", late, 5, at(9, 23, 30), at(10, 0, 0)},
        {"LateToday", late, 0, at(10, 0, 0), at(11, 0, 0)},
        {"LateTomorrow", late, 6, at(11, 0, 0), at(12, 0, 0)},
        {"LateOutOfRange", late, 9, at(10, 0, 0), at(11, 0, 0)},
        {"Early2h", early, 1, at(10, 0, 30), at(11, 2, 30)},
        {"Early4h", early, 2, at(10, 0, 30), at(11, 4, 30)},
        {"Early8h", early, 3, at(10, 0, 30), at(11, 8, 30)},
        {"Early12h", early, 4, at(10, 0, 30), at(11, 12, 30)},
        {"EarlyYesterday", early, 5, at(10, 0, 30), at(11, 0, 0)},
        {"EarlyToday", early, 0, at(11, 0, 0), at(12, 0, 0)},
        {"EarlyTomorrow", early, 6, at(12, 0, 0), at(13, 0, 0)},
        {"EarlyNegative", early, -1, at(11, 0, 0), at(12, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BetfairBrowse browse = BetfairBrowseFilters::browse(0, 0, c.period, c.now);
        EXPECT_EQ(browse.from, c.from);
        EXPECT_EQ(browse.to, c.to);
        // QDateTime equality compares moments, not offsets, so the UTC form needs its own check.
        EXPECT_EQ(browse.from.offsetFromUtc(), 0);
        EXPECT_EQ(browse.to.offsetFromUtc(), 0);
    }
    // A clock that is not in UTC gives the same UTC windows.
    const QDateTime lateInNewYork = late.toOffsetFromUtc(-5 * 3600);
    EXPECT_EQ(BetfairBrowseFilters::browse(0, 0, 0, lateInNewYork).from, at(10, 0, 0));
}

TEST(BetfairBrowseFiltersTest, InPlayAndTurnChoicesBecomeTriStateFilters)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    // Values outside 0 to 2 mean no filter in browse(), the same as 0.
    const std::tuple<int, std::optional<bool>> cases[] = {
        {0, std::nullopt}, {1, true}, {2, false}, {3, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [value, filter] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(BetfairBrowseFilters::browse(value, 0, 0, now).inPlay, filter);
        EXPECT_EQ(BetfairBrowseFilters::browse(0, value, 0, now).turnInPlay, filter);
    }
}

TEST(BetfairBrowseFiltersTest, StoredChoicesAreClamped)
{
    EXPECT_EQ(BetfairBrowseFilters::clampTri(7), 2);
    EXPECT_EQ(BetfairBrowseFilters::clampTri(-3), 0);
    // Clamping goes to the nearest end of the range, so a stored 9 becomes 6 (Tomorrow), whereas
    // browse() given 9 directly falls back to Today.
    EXPECT_EQ(BetfairBrowseFilters::clampPeriod(9), 6);
    EXPECT_EQ(BetfairBrowseFilters::clampPeriod(-1), 0);
    // Volumes are not rounded to a neighbour: 5000 lies between two menu values and becomes 0,
    // while 10000 is in the menu and stays.
    EXPECT_EQ(BetfairBrowseFilters::clampVolume(5000), 0);
    EXPECT_EQ(BetfairBrowseFilters::clampVolume(10000), 10000);
    EXPECT_EQ(BetfairBrowseFilters::clampVolume(-1000), 0);
}

TEST(BetfairBrowseFiltersTest, RememberStoresAndSavesAtOnce)
{
    test::MemorySettings settings;
    BetfairBrowseFilters::remember(&settings, [](AppSettings& s) { s.betfairPeriod = 4; });
    EXPECT_EQ(settings.record.betfairPeriod, 4);
    EXPECT_EQ(settings.saves, 1);
    bool ran = false;
    // With no settings store the change is not even run, so callers may pass null.
    BetfairBrowseFilters::remember(nullptr, [&](AppSettings&) { ran = true; });
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace vexlane
