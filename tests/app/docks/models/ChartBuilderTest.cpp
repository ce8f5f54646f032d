// The worker chart from stored books and the journal: ticks held across gaps and up to now
// for a live worker, suspended bands, order markers and the kick-off.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/docks/models/ChartBuilder.h"
#include "app/docks/tables/DocksRows.h"
#include "app/localization/Loc.h"
#include "common/TestSupport.h"
#include "engine/journal/EngineJournalEntry.h"
#include "engine/storage/StoredRecords.h"
#include "themes/chart/ChartData.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

/// A fixed "now": 2024-03-01 12:00:00 UTC.
constexpr qint64 kNow = 1709294400;
// State of an ordinary book: it begins no band, and it closes one that a suspended book began.
constexpr qint32 kOpen = 1;
// A book with this state begins a suspended band, or keeps one running until the next kOpen book.
constexpr qint32 kSuspended = 2;

// Gives each book the market row and runner that target() names, so a case varies only time,
// prices and state. A price of "0" stands for a side without an offer: the cases expect such a
// book to leave that side's earlier price in place, not to draw a zero.
StoredBook chartBook(qint64 seconds, const char* back, const char* lay, qint32 state = kOpen)
{
    StoredBook b;
    b.stockMarketId = 7;
    b.runnerId = u"r1"_s;
    b.timePublish = seconds * 1000 + 250; // a part second is cut off
    b.backPrice = dec(back);
    b.layPrice = dec(lay);
    b.state = state;
    return b;
}

// Puts the entry 900 ms past the given second. The builder has to cut the part second, not round
// it: an order at kNow - 30 really lies 29.1 seconds back, which rounding would show as -29 while
// the cases expect -30.
EngineJournalEntry order(qint64 worker, const char* status, const char* price, qint64 seconds,
                         EngineJournalKind kind = EngineJournalKind::Order)
{
    EngineJournalEntry e;
    e.time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).addMSecs(900);
    e.taskId = 3;
    e.workerId = worker;
    e.kind = kind;
    e.status = QString::fromLatin1(status);
    e.role = EngineExecutorRole::Enter;
    e.price = dec(price);
    e.size = dec("10");
    return e;
}

// Worker 5 on market row 7: entries made with order(5, ...) belong to it, those with order(6, ...)
// do not. The default zero start time means no kick-off, so cases that leave it out expect
// std::nullopt.
ChartTarget target(bool live, EngineDateTime start = EngineDateTime::zero())
{
    return {5, 7, u"r1"_s, start, u"Leeds v Fulham — Leeds"_s, live};
}

// Writes ticks as "offset:back/lay" with the offset counted from kNow, so a book 40 seconds old at
// 2.4/2.5 reads "-40:2.4/2.5". The tick list is dereferenced, so the caller has to check first
// that there is one.
QString ticksText(const ChartData& data)
{
    QStringList out;
    for (const ChartTick& t : *data.ticks())
        out.append(QString::number(t.time - kNow) + u':' + QString::number(t.back) + u'/' +
                   QString::number(t.lay));
    return out.join(u' ');
}

// Writes bands as "from..to" relative to kNow. An empty text means an empty list, not an absent
// one, since the list is dereferenced.
QString bandsText(const ChartData& data)
{
    QStringList out;
    for (const ChartBand& b : *data.suspended())
        out.append(QString::number(b.from - kNow) + u".." + QString::number(b.to - kNow));
    return out.join(u' ');
}

QString eventsText(const ChartData& data)
{
    QStringList out;
    for (const ChartEvent& e : *data.events())
        out.append(QString::number(e.time - kNow) + u'@' + QString::number(e.price) + u' ' +
                   enumNames(e.kind).toString(e.kind));
    return out.join(u", "_s);
}

// One input for ChartBuilder::build, with the texts its result has to give through ticksText,
// bandsText and eventsText.
struct BuildCase {
    const char* name;
    QList<StoredBook> books;
    std::vector<EngineJournalEntry> journal;
    ChartTarget target;
    QString ticks; // seconds relative to now: back/lay
    QString bands;
    QString events;
    std::optional<qint64> kickoff;
};

TEST(ChartBuilder, BuildsTicksBandsMarkersAndKickoff)
{
    // 15:00 is three hours after the 12:00 of kNow, hence the expected kick-off of kNow + 3 *
    // 3600.
    const QDateTime start(QDate(2024, 3, 1), QTime(15, 0), QTimeZone::utc());
    // The ages bracket the gap rule: 20 seconds between books is no gap, while 25 seconds up to
    // now already is. Across a gap the old prices are repeated one second before the next tick, so
    // books at -100 and -40 give an extra tick at -41 and the price change falls between -41 and
    // -40. A live target also gets a tick at 0. In the marker case the entries of worker 6, of
    // kind Reconciled, with status Executable and with price 0 leave no marker.
    const BuildCase cases[] = {
        {"NoBooksStillMarksAndKicksOff",
         {},
         {order(5, "Placing", "2.5", kNow - 30)},
         target(true, EngineDateTime::utc(start)),
         u""_s,
         u""_s,
         u"-30@2.5 Placed"_s,
         kNow + 3 * 3600},
        {"BackOnlyBooksGiveNoTicks",
         {chartBook(kNow - 50, "2.5", "0"), chartBook(kNow - 40, "2.4", "0")},
         {},
         target(false),
         u""_s,
         u""_s,
         u""_s,
         std::nullopt},
        {"LayOnlyBooksGiveNoTicks",
         {chartBook(kNow - 50, "0", "2.6"), chartBook(kNow - 40, "0", "2.62")},
         {},
         target(true),
         u""_s,
         u""_s,
         u""_s,
         std::nullopt},
        {"AnEmptySideKeepsItsPrice",
         {chartBook(kNow - 50, "2.5", "0"), chartBook(kNow - 45, "0", "2.6"),
          chartBook(kNow - 40, "2.52", "0")},
         {},
         target(false),
         u"-45:2.5/2.6 -40:2.52/2.6"_s,
         u""_s,
         u""_s,
         std::nullopt},
        {"SixtySecondsApartHoldsTheFirstUntilOneSecondBefore",
         {chartBook(kNow - 100, "2.5", "2.6"), chartBook(kNow - 40, "2.4", "2.5")},
         {},
         target(false),
         u"-100:2.5/2.6 -41:2.5/2.6 -40:2.4/2.5"_s,
         u""_s,
         u""_s,
         std::nullopt},
        {"TwentySecondsApartIsNoGap",
         {chartBook(kNow - 100, "2.5", "2.6"), chartBook(kNow - 80, "2.4", "2.5")},
         {},
         target(false),
         u"-100:2.5/2.6 -80:2.4/2.5"_s,
         u""_s,
         u""_s,
         std::nullopt},
        {"LiveLastBookFiveSecondsOldRunsToNow",
         {chartBook(kNow - 5, "2.5", "2.6")},
         {},
         target(true),
         u"-5:2.5/2.6 0:2.5/2.6"_s,
         u""_s,
         u""_s,
         std::nullopt},
        {"LiveLastBookTwoMinutesOldHoldsThenRunsToNow",
         {chartBook(kNow - 120, "2.5", "2.6")},
         {},
         target(true),
         u"-120:2.5/2.6 -1:2.5/2.6 0:2.5/2.6"_s,
         u""_s,
         u""_s,
         std::nullopt},
        {"StoredLastBookStaysWhereItIs",
         {chartBook(kNow - 120, "2.5", "2.6")},
         {},
         target(false),
         u"-120:2.5/2.6"_s,
         u""_s,
         u""_s,
         std::nullopt},
        {"SuspensionThenOpenClosesTheBand",
         {chartBook(kNow - 30, "2.5", "2.6"), chartBook(kNow - 25, "2.5", "2.6", kSuspended),
          chartBook(kNow - 22, "2.5", "2.6", kSuspended), chartBook(kNow - 20, "2.5", "2.6")},
         {},
         target(false),
         u"-30:2.5/2.6 -25:2.5/2.6 -22:2.5/2.6 -20:2.5/2.6"_s,
         u"-25..-20"_s,
         u""_s,
         std::nullopt},
        {"SuspensionToTheEndEndsAtTheLastTick",
         {chartBook(kNow - 30, "2.5", "2.6"), chartBook(kNow - 25, "2.5", "2.6", kSuspended)},
         {},
         target(false),
         u"-30:2.5/2.6 -25:2.5/2.6"_s,
         u"-25..-25"_s,
         u""_s,
         std::nullopt},
        {"LiveSuspensionToTheEndEndsNow",
         {chartBook(kNow - 30, "2.5", "2.6"), chartBook(kNow - 25, "2.5", "2.6", kSuspended)},
         {},
         target(true),
         u"-30:2.5/2.6 -25:2.5/2.6 -1:2.5/2.6 0:2.5/2.6"_s,
         u"-25..0"_s,
         u""_s,
         std::nullopt},
        {"SuspensionWithoutTicksGivesNoBand",
         {chartBook(kNow - 30, "0", "0", kSuspended), chartBook(kNow - 20, "2.5", "0", kSuspended)},
         {},
         target(true),
         u""_s,
         u""_s,
         u""_s,
         std::nullopt},
        {"MarkersOfTheWorkersOrdersOnly",
         {},
         {order(5, "Placing", "2.5", kNow - 60), order(5, "Executable", "2.5", kNow - 59),
          order(5, "Traded", "2.5", kNow - 50), order(5, "Completed", "0", kNow - 45),
          order(6, "Placing", "2.4", kNow - 44), order(5, "Lapsed", "2.5", kNow - 40),
          order(5, "Cancelled", "2.5", kNow - 30, EngineJournalKind::Reconciled),
          order(5, "22", "2.48", kNow - 20), order(5, "Voided", "2.46", kNow - 10)},
         target(false),
         u""_s,
         u""_s,
         u"-60@2.5 Placed, -50@2.5 Filled, -40@2.5 Cancelled, -20@2.48 Rejected, "
         u"-10@2.46 Cancelled"_s,
         std::nullopt},
        {"KickoffTakesTheClockFieldsAsUtc",
         {},
         {},
         target(false, EngineDateTime::unspecified(QDate(2024, 3, 1), QTime(15, 0))),
         u""_s,
         u""_s,
         u""_s,
         kNow + 3 * 3600},
    };
    Loc loc{Loc::FileReader{}};
    const DocksRows rows(loc, QTimeZone::utc());
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The time is passed in, so "up to now" does not depend on the machine's clock.
        const ChartData data = ChartBuilder::build(c.books, c.journal, c.target, kNow, rows);
        // Even without books the tick list exists and is merely empty. The check comes first
        // because ticksText dereferences it.
        ASSERT_TRUE(data.ticks());
        EXPECT_EQ(ticksText(data), c.ticks);
        EXPECT_EQ(bandsText(data), c.bands);
        EXPECT_EQ(eventsText(data), c.events);
        EXPECT_EQ(data.kickoff(), c.kickoff);
        // A worker chart has no use for these fields, so they stay unset in each case.
        EXPECT_FALSE(data.line());
        EXPECT_FALSE(data.secondary());
        EXPECT_FALSE(data.lineLabel());
        EXPECT_FALSE(data.secondaryReference());
    }
}

// A marker carries a readable sentence besides its kind: the role, the price written as 2.50, the
// size and the status as stored.
TEST(ChartBuilder, MarkerTextIsTheEventsText)
{
    Loc loc{Loc::FileReader{}};
    const DocksRows rows(loc, QTimeZone::utc());
    const EngineJournalEntry placing = order(5, "Placing", "2.5", kNow);
    const ChartData data = ChartBuilder::build({}, {placing}, target(false), kNow, rows);
    // Stops the test before front(), which is undefined on an empty vector.
    ASSERT_EQ(data.events()->size(), 1u);
    EXPECT_EQ(data.events()->front().text, u"Entry order Back 2.50 × 10: Placing"_s);
}

// Statuses reach kind() as names or as numbers in text. Names match exactly, case included, so
// "placing" gives nothing. Numbers may have leading zeros, "0023" counting as 23, but no sign and
// no space. "266" guards the range: cut to eight bits it would become 10 and pass as Placed. The
// long run of nines fits no 64-bit integer and has to give nothing as well.
TEST(ChartBuilder, KindReadsExactNamesAndNumbers)
{
    const struct {
        const char* text;
        std::optional<ChartEventKind> kind;
    } cases[] = {
        {"Placing", ChartEventKind::Placed},      {"Traded", ChartEventKind::Filled},
        {"Completed", ChartEventKind::Filled},    {"Cancelled", ChartEventKind::Cancelled},
        {"Lapsed", ChartEventKind::Cancelled},    {"Voided", ChartEventKind::Cancelled},
        {"Rejected", ChartEventKind::Rejected},   {"CancelRejected", ChartEventKind::Rejected},
        {"10", ChartEventKind::Placed},           {"33", ChartEventKind::Filled},
        {"0023", ChartEventKind::Rejected},       {"Pending", std::nullopt},
        {"Executable", std::nullopt},             {"Accepted", std::nullopt},
        {"placing", std::nullopt},                {"LAPSED", std::nullopt},
        {"99", std::nullopt},                     {"266", std::nullopt},
        {"99999999999999999999999", std::nullopt}, {"-10", std::nullopt},
        {" 10", std::nullopt},                    {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ChartBuilder::kind(QString::fromLatin1(c.text)), c.kind);
    }
}

// Only the date and time fields of the start count, not how the value is marked: 15:00 UTC equals
// 15:00 unspecified, while 15:01 differs.
TEST(ChartTarget, StartTimesCompareByTheirClockFields)
{
    const QDate day(2024, 3, 1);
    const ChartTarget utc = target(true, EngineDateTime::utc(QDateTime(day, QTime(15, 0), QTimeZone::utc())));
    const ChartTarget unspecified = target(true, EngineDateTime::unspecified(day, QTime(15, 0)));
    EXPECT_TRUE(utc == unspecified);
    ChartTarget later = unspecified;
    later.startTime = EngineDateTime::unspecified(day, QTime(15, 1));
    EXPECT_FALSE(utc == later);
    // The live flag counts too, since it decides whether the chart runs on to now.
    ChartTarget stored = utc;
    stored.isLive = false;
    EXPECT_FALSE(utc == stored);
    // A new title alone also makes a different target.
    ChartTarget retitled = utc;
    retitled.title = u"Other"_s;
    EXPECT_FALSE(utc == retitled);
}

} // namespace
} // namespace vexlane
