// The texts of the workspace tables, in a zone two hours ahead of UTC. Expected numbers
// follow decimal rounding half away from zero (Python's decimal, ROUND_HALF_UP).
#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/diagnostics/LogFeed.h"
#include "app/docks/tables/DocksRows.h"
#include "app/localization/Loc.h"
#include "common/TestSupport.h"
#include "engine/EngineSnapshot.h"
#include "engine/journal/EngineJournalEntry.h"
#include "engine/storage/EngineHistoryRecords.h"
#include "engine/storage/TaskDraft.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

// Pins the cell texts, row keys and column sets that DocksRows produces for live snapshots, stored
// history, drafts, journal events and log lines. The fixture joins a Loc to a DocksRows, small
// builders make records with only the fields a case needs, and the tests compare whole rows as
// string lists, so a column that is added or moved shows up at once. Fields that a builder leaves
// alone matter too, since many expected texts show how an unset value is written. The zone is a
// fixed offset without daylight saving, so 12:07 UTC reads 14:07 on every machine.
const QTimeZone kRowsZone(2 * 3600);
// 2024-03-05 12:07:09.250 UTC.
const QDateTime kNoon(QDate(2024, 3, 5), QTime(12, 7, 9, 250), Qt::UTC);

// GoogleTest builds a new fixture for each test, so the switch to Spanish in the last test cannot
// reach the others.
class DocksRowsTest : public ::testing::Test {
protected:
    // Must stay above rows: members are built in the order they are declared, and rows is built
    // from loc. It also follows later language changes made on loc.
    Loc loc{Loc::FileReader{}};
    DocksRows rows{loc, kRowsZone};
};

QStringList entryValues(const TableEntry& entry)
{
    return entry.values;
}

// The formatters are called through plain function pointers, as static members that need neither a
// language nor a zone.
TEST_F(DocksRowsTest, NumbersRoundHalfAwayFromZero)
{
    struct Case {
        QString (*format)(const Decimal&);
        const char* value;
        QString text;
    };
    // The sign of a profit is chosen after rounding to two decimals: -0.004 becomes 0.00 without a
    // minus, while 0.005 becomes +0.01. Prices keep two to four decimals, so 0.99995 rounds up to
    // 1.0000 and is cut to 1.00. Sizes have at most two decimals and no padding: 10.00 gives 10,
    // and 1234567.004 gives 1234567 without group separators. pnlCell differs from pnl only in
    // writing a dash for zero.
    const Case cases[] = {
        {DocksRows::pnl, "-0.001", u"0.00"_s},      {DocksRows::pnl, "0.004", u"0.00"_s},
        {DocksRows::pnl, "-0.004", u"0.00"_s},      {DocksRows::pnl, "0", u"0.00"_s},
        {DocksRows::pnl, "1.5", u"+1.50"_s},        {DocksRows::pnl, "-0.4", u"-0.40"_s},
        {DocksRows::pnl, "0.005", u"+0.01"_s},      {DocksRows::pnl, "-2.345", u"-2.35"_s},
        {DocksRows::price, "2.5", u"2.50"_s},       {DocksRows::price, "1.2345", u"1.2345"_s},
        {DocksRows::price, "1.23456", u"1.2346"_s}, {DocksRows::price, "0.99995", u"1.00"_s},
        {DocksRows::price, "3", u"3.00"_s},         {DocksRows::size, "0.125", u"0.13"_s},
        {DocksRows::size, "10.5", u"10.5"_s},       {DocksRows::size, "10", u"10"_s},
        {DocksRows::size, "10.00", u"10"_s},        {DocksRows::size, "1234567.004", u"1234567"_s},
        {DocksRows::pnlCell, "0", u"—"_s},          {DocksRows::pnlCell, "0.00", u"—"_s},
        {DocksRows::pnlCell, "1.5", u"+1.50"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.format(dec(c.value)), c.text);
    }
}

TEST_F(DocksRowsTest, TimesShowInTheGivenZone)
{
    EXPECT_EQ(rows.time(kNoon), u"05.03 14:07"_s);
    EXPECT_EQ(rows.clock(kNoon), u"14:07:09"_s);
    // clockMs takes milliseconds since the epoch, where clock takes a date and time; both must
    // agree, and the 250 ms do not show.
    EXPECT_EQ(rows.clockMs(kNoon.toMSecsSinceEpoch()), u"14:07:09"_s);
    // Past midnight in the zone, on the next day.
    const QDateTime late(QDate(2024, 3, 5), QTime(23, 30, 0), Qt::UTC);
    EXPECT_EQ(rows.time(late), u"06.03 01:30"_s);
    EXPECT_EQ(rows.clock(late), u"01:30:00"_s);
    // A time given with another offset is the same instant.
    EXPECT_EQ(rows.clock(kNoon.toOffsetFromUtc(-5 * 3600)), u"14:07:09"_s);
    // A time without a zone is read as UTC.
    EXPECT_EQ(rows.time(EngineDateTime::unspecified(QDate(2024, 3, 5), QTime(12, 7))),
              u"05.03 14:07"_s);
    // Marked as UTC, the time must read the same as the unmarked one above.
    EXPECT_EQ(rows.time(EngineDateTime::utc(kNoon)), u"05.03 14:07"_s);
}

// The display texts are not the enumerator names: Executable reads "Open" and Traded reads "Part
// matched". None values are written as a dash, so the cell is not left blank.
TEST_F(DocksRowsTest, EnumTextsByKey)
{
    EXPECT_EQ(rows.status(EngineTaskStatus::Hold), u"On hold"_s);
    EXPECT_EQ(rows.status(EngineWorkerStatus::Cancelling), u"Cancelling"_s);
    // A value the enum does not declare has no text, so the lookup key itself is shown, with the
    // number at its end.
    EXPECT_EQ(rows.status(static_cast<EngineWorkerStatus>(9)), u"Bot_Status_9"_s);
    EXPECT_EQ(rows.marketStatus(EngineMarketStatus::Live), u"Live"_s);
    EXPECT_EQ(rows.taskType(EngineTaskType::PingPong), u"Ping-pong"_s);
    EXPECT_EQ(rows.role(EngineExecutorRole::Enter), u"Entry"_s);
    EXPECT_EQ(rows.role(EngineExecutorRole::None), u"—"_s);
    EXPECT_EQ(rows.orderStatus(EngineOrderStatus::Executable), u"Open"_s);
    EXPECT_EQ(rows.orderStatus(EngineOrderStatus::Traded), u"Part matched"_s);
    EXPECT_EQ(rows.side(StockSide::Back), u"Back"_s);
    // Whatever is not Back reads as Lay, so an undeclared side shows no key, unlike an undeclared
    // status.
    EXPECT_EQ(rows.side(static_cast<StockSide>(7)), u"Lay"_s);
    EXPECT_EQ(rows.yesNo(true), u"Yes"_s);
    EXPECT_EQ(rows.reason(EngineWorkerReason::None), u"—"_s);
    EXPECT_EQ(rows.reason(EngineWorkerReason::TakeProfit), u"take profit"_s);
    // The reason comes in as its stored name and leaves as the display text in parentheses;
    // without a reason the status stands alone.
    EXPECT_EQ(rows.withReason(u"Completed"_s, u"TakeProfit"_s), u"Completed (take profit)"_s);
    EXPECT_EQ(rows.withReason(u"Completed"_s, std::nullopt), u"Completed"_s);
}

// The status is text here, not an enum value, so eventText has to translate it. Role, prices,
// reason and error stay unset until a case fills them in.
EngineJournalEntry journalEntry(EngineJournalKind kind, const char* status)
{
    EngineJournalEntry e;
    e.time = kNoon;
    e.taskId = 12;
    e.workerId = 34;
    e.kind = kind;
    e.status = QString::fromLatin1(status);
    e.sequence = 77;
    return e;
}

// The text is built from optional parts in a fixed order: subject, status, matched size, reason in
// parentheses, then the error after a colon. Each case adds or leaves out one of these, and
// AllParts has them together.
TEST_F(DocksRowsTest, EventTextOfEveryKind)
{
    struct Case {
        const char* name;
        EngineJournalEntry entry;
        QString text;
    };
    // Takes the entry by value and returns the changed copy, so a whole case fits into one
    // initialiser.
    const auto with = [](EngineJournalEntry e, auto change) {
        change(e);
        return e;
    };
    // The side is left as constructed and reads Back in the expected texts; the LaySide case is
    // the one that sets it.
    const auto order = [&](const char* status) {
        return with(journalEntry(EngineJournalKind::Order, status), [](EngineJournalEntry& e) {
            e.role = EngineExecutorRole::Enter;
            e.price = dec("2.5");
            e.size = dec("10");
        });
    };
    // The kind decides how a status is read: "Completed" stays "Completed" for a worker but
    // becomes "Matched" for a reconciled order. A matched size is rounded like any size, 4.125 to
    // 4.13, and is left out when it is zero. An error that is set but empty still adds the colon,
    // so being set is what counts, not having text.
    const Case cases[] = {
        {"Worker", journalEntry(EngineJournalKind::Worker, "Active"), u"Worker Active"_s},
        {"WorkerWithReason",
         with(journalEntry(EngineJournalKind::Worker, "Completed"),
              [](EngineJournalEntry& e) { e.reason = u"TakeProfit"_s; }),
         u"Worker Completed (take profit)"_s},
        {"Market", journalEntry(EngineJournalKind::Market, "Suspended"), u"Market Suspended"_s},
        {"Executor",
         with(journalEntry(EngineJournalKind::Executor, "Failed"),
              [](EngineJournalEntry& e) {
                  e.role = EngineExecutorRole::Exit;
                  e.reason = u"PlaceError"_s;
                  e.error = u"Insufficient funds"_s;
              }),
         u"Exit executor Failed (place error): Insufficient funds"_s},
        // A completed executor that works again says why, with the size taken back.
        {"Reopened",
         with(journalEntry(EngineJournalKind::Executor, "Active"),
              [](EngineJournalEntry& e) {
                  e.role = EngineExecutorRole::Enter;
                  e.takenBack = dec("10");
              }),
         u"Entry executor Active: works again, the exchange took back 10 matched"_s},
        {"Order", order("Executable"), u"Entry order Back 2.50 × 10: Open"_s},
        {"OrderMatched",
         with(order("Traded"), [](EngineJournalEntry& e) { e.matched = dec("4.125"); }),
         u"Entry order Back 2.50 × 10: Part matched, matched 4.13"_s},
        {"OrderMatchedZeroSkipped",
         with(order("Executable"), [](EngineJournalEntry& e) { e.matched = dec("0"); }),
         u"Entry order Back 2.50 × 10: Open"_s},
        {"LaySide", with(order("Pending"), [](EngineJournalEntry& e) { e.side = StockSide::Lay; }),
         u"Entry order Lay 2.50 × 10: Pending"_s},
        {"Reconciled",
         with(journalEntry(EngineJournalKind::Reconciled, "Completed"),
              [](EngineJournalEntry& e) { e.role = EngineExecutorRole::Enter; }),
         u"Entry order reconciled: Matched"_s},
        {"EmptyErrorStillAddsTheColon",
         with(journalEntry(EngineJournalKind::Worker, "Failed"),
              [](EngineJournalEntry& e) { e.error = u""_s; }),
         u"Worker Failed: "_s},
        {"AllParts",
         with(order("Cancelled"),
              [](EngineJournalEntry& e) {
                  // The reason is stored as "Canceled" but shown as "cancelled". The markup in the
                  // error comes out unchanged, because eventText returns the characters as they
                  // are.
                  e.matched = dec("1");
                  e.reason = u"Canceled"_s;
                  e.error = u"<b>x</b>"_s;
              }),
         u"Entry order Back 2.50 × 10: Cancelled, matched 1 (cancelled): <b>x</b>"_s},
        {"UndeclaredStatusShowsItsKey", journalEntry(EngineJournalKind::Worker, "9"),
         u"Worker Bot_Status_9"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows.eventText(c.entry), c.text);
    }
    // The row is keyed by the sequence number, 77, and not by the task or worker id, which many
    // entries can share. Its cells are the clock time, the task, the worker and the event text.
    const TableEntry row = rows.event(cases[0].entry);
    EXPECT_EQ(row.key, TableKey(qint64(77)));
    EXPECT_EQ(entryValues(row), (QStringList{u"14:07:09"_s, u"12"_s, u"34"_s, u"Worker Active"_s}));
}

// nullopt means that the order has no error, which is not the same as an error made of blanks. The
// worker id is the same for all, since the tests tell these orders apart by id, time and error.
OrderHistory storedRowsOrder(qint64 id, qint64 placedAt, std::optional<QString> error)
{
    OrderHistory o;
    o.id = id;
    o.workerId = 34;
    o.placedAt = placedAt;
    o.error = std::move(error);
    return o;
}

// The result depends on the time of placing, not on the position in the list, except for ties.
TEST_F(DocksRowsTest, LastErrorIsTheLatestPlacedLaterOnTies)
{
    EXPECT_EQ(DocksRows::lastError({}), std::nullopt);
    // A blank error counts as none, so this list gives no message although one order has its error
    // set.
    EXPECT_EQ(
        DocksRows::lastError({storedRowsOrder(1, 5, std::nullopt), storedRowsOrder(2, 6, u"  "_s)}),
        std::nullopt);
    // The orders placed at 9 and 7 drop out because one error is blank and the other unset. Two
    // orders placed at 5 remain as the latest, and the one further down the list wins.
    EXPECT_EQ(
        DocksRows::lastError({storedRowsOrder(1, 5, u"late"_s), storedRowsOrder(2, 1, u"early"_s),
                              storedRowsOrder(3, 5, u"tie later"_s), storedRowsOrder(4, 9, u" "_s),
                              storedRowsOrder(5, 7, std::nullopt)}),
        u"tie later"_s);
    // The newest order comes first here, so simply taking the last error in the list would fail.
    EXPECT_EQ(
        DocksRows::lastError({storedRowsOrder(1, 9, u"newest"_s), storedRowsOrder(2, 1, u"old"_s)}),
        u"newest"_s);
}

// Both workers have an order with an error, placed at 100 and at 200, so the message to show is in
// the second worker. Its other order, placed at 150, has no error.
TaskHistory storedRowsTask()
{
    TaskHistory task;
    task.id = 12;
    task.name = u"Reds"_s;
    task.type = EngineTaskType::Limit;
    task.status = EngineTaskStatus::Failed;
    task.stopReason = EngineTaskStopReason::Error;
    WorkerHistory first;
    first.id = 1;
    first.orders = {storedRowsOrder(1, 100, u"Timeout"_s)};
    WorkerHistory second;
    second.id = 2;
    second.orders = {storedRowsOrder(2, 200, u"Insufficient funds"_s),
                     storedRowsOrder(3, 150, std::nullopt)};
    task.workers = {first, second};
    return task;
}

TEST_F(DocksRowsTest, StoredTasksAndTheirFinishMessage)
{
    const TaskHistory task = storedRowsTask();
    // The finish message looks through the orders of all the workers: 200 is later than 100, so
    // "Insufficient funds" is shown and "Timeout" is not.
    EXPECT_EQ(rows.finished(task), u"Task 12: Failed (error): Insufficient funds"_s);
    EXPECT_EQ(entryValues(rows.task(task)), (QStringList{u"12"_s, u"Reds"_s, u"Limit"_s,
                                                         u"Failed (error)"_s, u"0 / 2"_s, u"—"_s}));

    // A task with nothing but an id, a name and a status: no stop reason means no parentheses, no
    // error means no colon, an unset type reads "Unknown", and the worker cell is "0 / 0".
    TaskHistory bare;
    bare.id = 3;
    bare.name = u"Empty"_s;
    bare.status = EngineTaskStatus::Completed;
    EXPECT_EQ(rows.finished(bare), u"Task 3: Completed"_s);
    const TableEntry row = rows.task(bare);
    EXPECT_EQ(row.key, TableKey(qint64(3)));
    EXPECT_EQ(entryValues(row),
              (QStringList{u"3"_s, u"Empty"_s, u"Unknown"_s, u"Completed"_s, u"0 / 0"_s, u"—"_s}));
}

// Live and stored records pass through overloads of the same names, and their rows must have the
// same columns, because both kinds are shown in one table layout.
TEST_F(DocksRowsTest, LiveTaskWorkerAndOrderRows)
{
    TaskSnapshot task;
    task.id = 5;
    task.name = u"Blues"_s;
    task.type = EngineTaskType::Limit;
    task.status = EngineTaskStatus::Hold;
    WorkerSnapshot active;
    active.id = 8;
    active.scope.eventName = u"Leeds v Fulham"_s;
    active.scope.runnerName = u"Leeds"_s;
    active.pnl = dec("1.5");
    // Copied after the scope was filled in, so both workers show the same event and outcome and
    // differ in id, status, reason and profit.
    WorkerSnapshot done = active;
    done.id = 9;
    done.status = EngineWorkerStatus::Completed;
    done.reason = EngineWorkerReason::TakeProfit;
    done.pnl = dec("-0.4");
    task.workers = {active, done};
    // The task's profit is the sum over its workers, 1.5 - 0.4 = 1.1, written as +1.10.
    EXPECT_EQ(entryValues(rows.task(task)),
              (QStringList{u"5"_s, u"Blues"_s, u"Limit"_s, u"On hold"_s, u"1 / 2"_s, u"+1.10"_s}));
    EXPECT_EQ(entryValues(rows.worker(active)),
              (QStringList{u"8"_s, u"Leeds v Fulham"_s, u"Leeds"_s, u"Active"_s, u"+1.50"_s}));
    EXPECT_EQ(entryValues(rows.worker(done)),
              (QStringList{u"9"_s, u"Leeds v Fulham"_s, u"Leeds"_s, u"Completed (take profit)"_s,
                           u"-0.40"_s}));

    OrderSnapshot live;
    live.key = 41;
    live.workerId = 8;
    live.role = EngineExecutorRole::Enter;
    live.side = StockSide::Lay;
    live.placedAt = kNoon.toMSecsSinceEpoch();
    live.price = dec("1.23456");
    live.size = dec("0.125");
    live.status = EngineOrderStatus::Executable;
    const TableEntry liveRow = rows.order(live);
    EXPECT_EQ(liveRow.key, TableKey::order(41));
    // An order with nothing matched shows 0, while the last cell, for the error, stays empty for
    // this live order.
    EXPECT_EQ(entryValues(liveRow),
              (QStringList{u"14:07:09"_s, u"8"_s, u"Entry"_s, u"Lay"_s, u"1.2346"_s, u"0.13"_s,
                           u"0"_s, u"Open"_s, u""_s}));

    // Placed 3,600,000 ms, one hour, after the live order, so its clock reads 15:07:09 instead of
    // 14:07:09. It has the same number, 41, on purpose.
    OrderHistory old =
        storedRowsOrder(41, kNoon.toMSecsSinceEpoch() + 3600'000, u"Rejected: size"_s);
    old.side = StockSide::Back;
    old.role = EngineExecutorRole::Exit;
    old.price = dec("2.5");
    old.size = dec("10");
    // More than the size of 10, and still printed as given: the row does not limit one value by
    // the other.
    old.matched = dec("10.5");
    old.status = EngineOrderStatus::Rejected;
    const TableEntry oldRow = rows.order(old);
    EXPECT_EQ(oldRow.key, TableKey(u"h41"_s));
    // Live keys and stored ids are counted separately, so the number 41 can occur in both. The "h"
    // in the stored key keeps the two rows from being taken for one.
    EXPECT_NE(oldRow.key, liveRow.key);
    EXPECT_EQ(entryValues(oldRow),
              (QStringList{u"15:07:09"_s, u"34"_s, u"Exit"_s, u"Back"_s, u"2.50"_s, u"10"_s,
                           u"10.5"_s, u"Rejected"_s, u"Rejected: size"_s}));
}

TEST_F(DocksRowsTest, DraftAndLogRows)
{
    TaskDraft draft;
    draft.id = 5;
    // The draft has no type of its own here; the "Limit" cell follows from the class of its
    // setting.
    auto setting = std::make_shared<LimitTaskSetting>();
    setting->name = u"My draft"_s;
    draft.setting = setting;
    const TableEntry row = rows.draft(draft);
    EXPECT_EQ(row.key, TableKey::draft(5));
    // A draft and a task may both have the number 5, so their keys must differ.
    EXPECT_NE(row.key, TableKey(qint64(5)));
    // The id cell stays empty although the draft has an id, and so do the cells for workers and
    // profit.
    EXPECT_EQ(entryValues(row),
              (QStringList{u""_s, u"My draft"_s, u"Limit"_s, u"Draft"_s, u""_s, u""_s}));

    // The message keeps its source prefix and its markup, even though the source also has a cell
    // of its own.
    const LogLine line{3, kNoon, u"WARN"_s, u"Engine"_s, u"[Engine] <i>stopped</i>"_s};
    const TableEntry log = rows.log(line);
    EXPECT_EQ(log.key, TableKey(qint64(3)));
    EXPECT_EQ(entryValues(log),
              (QStringList{u"14:07:09"_s, u"WARN"_s, u"Engine"_s, u"[Engine] <i>stopped</i>"_s}));
}

// Turns each property row into "key=label|value", so that one list checks keys, labels, values and
// order together.
QStringList propertyTexts(const QList<TableEntry>& entries)
{
    QStringList out;
    for (const TableEntry& e : entries) {
        // The key must equal one rebuilt from its own text, which shows that property rows are
        // keyed by text and not by number.
        EXPECT_EQ(e.key, TableKey(e.key.text()));
        out.append(e.key.text() + u'=' + e.values.join(u'|'));
    }
    return out;
}

TEST_F(DocksRowsTest, WorkerProperties)
{
    WorkerSnapshot worker;
    worker.id = 8;
    worker.scope.eventName = u"Leeds v Fulham"_s;
    worker.scope.runnerName = u"Leeds"_s;
    worker.marketStatus = EngineMarketStatus::Open;
    // A live worker has eight rows, and they are there even when the value is unknown: start,
    // reason, in play and profit then show a dash.
    EXPECT_EQ(
        propertyTexts(rows.workerProperties(worker)),
        (QStringList{u"Bot_Prop_Event=Event|Leeds v Fulham"_s, u"Bot_Col_Outcome=Outcome|Leeds"_s,
                     u"Bot_Prop_Start=Start|—"_s, u"Bot_Col_Status=Status|Active"_s,
                     u"Bot_Prop_Reason=Reason|—"_s, u"Bot_Prop_MarketStatus=Market status|Open"_s,
                     u"Bot_Prop_InPlay=In play|—"_s, u"Bot_Col_Pnl=P&L|—"_s}));
    worker.scope.startTime = EngineDateTime::utc(kNoon);
    // False is a known answer and reads "No"; only an unset value gives the dash seen above.
    worker.inPlay = false;
    worker.reason = EngineWorkerReason::Manual;
    const QStringList known = propertyTexts(rows.workerProperties(worker));
    // The indexes follow the order of the full list above: 2 is the start, 4 the reason and 6 in
    // play.
    EXPECT_EQ(known[2], u"Bot_Prop_Start=Start|05.03 14:07"_s);
    EXPECT_EQ(known[4], u"Bot_Prop_Reason=Reason|manual"_s);
    EXPECT_EQ(known[6], u"Bot_Prop_InPlay=In play|No"_s);

    const TaskHistory task = storedRowsTask();
    // A stored worker has six rows: start, market status and in play are absent, and the last
    // error is added at the end. An event or outcome without a name gives an empty value here, not
    // a dash.
    EXPECT_EQ(propertyTexts(rows.workerProperties(task.workers[1])),
              (QStringList{u"Bot_Prop_Event=Event|"_s, u"Bot_Col_Outcome=Outcome|"_s,
                           u"Bot_Col_Status=Status|Active"_s, u"Bot_Prop_Reason=Reason|—"_s,
                           u"Bot_Col_Pnl=P&L|—"_s,
                           u"Bot_Prop_LastError=Last error|Insufficient funds"_s}));
    // With no orders there is no last error, but its row stays and shows a dash.
    EXPECT_EQ(propertyTexts(rows.workerProperties(WorkerHistory{})).last(),
              u"Bot_Prop_LastError=Last error|—"_s);
}

// Headers are looked up on each call, so the sets have to be asked for again after a language
// change. Widths do not depend on the language.
TEST_F(DocksRowsTest, ColumnSetsFollowTheLanguageWithTheirWidths)
{
    using Set = QList<TableColumn> (DocksRows::*)() const;
    // The order of this array gives the indexes used below: 0 for tasks, 2 for orders and 5 for
    // properties.
    const Set sets[] = {&DocksRows::taskColumns,  &DocksRows::workerColumns,
                        &DocksRows::orderColumns, &DocksRows::eventColumns,
                        &DocksRows::logColumns,   &DocksRows::propertyColumns};
    // Filled before the language changes, as the reference for the Spanish sets.
    QList<QList<TableColumn>> english;
    for (Set set : sets)
        english.append((rows.*set)());
    EXPECT_EQ(english[0], (QList<TableColumn>{{u"#"_s, 36},
                                              {u"Name"_s, 120},
                                              {u"Type"_s, 70},
                                              {u"Status"_s, 120},
                                              {u"Workers"_s, 70},
                                              {u"P&L"_s, 70}}));
    EXPECT_EQ(english[2].last(), (TableColumn{u"Error"_s, 420}));
    EXPECT_EQ(english[5].first(), (TableColumn{u"Property"_s, 110}));

    loc.setLanguage(AppLanguage::Spanish);
    for (size_t i = 0; i < std::size(sets); ++i) {
        const QList<TableColumn> spanish = (rows.*sets[i])();
        // Stops the test if a set has changed its length, since the loop below uses the same index
        // in both lists.
        ASSERT_EQ(spanish.size(), english[qsizetype(i)].size());
        for (qsizetype c = 0; c < spanish.size(); ++c)
            EXPECT_EQ(spanish[c].width, english[qsizetype(i)][c].width);
    }
    EXPECT_EQ((rows.taskColumns())[1].header, u"Nombre"_s);
    EXPECT_EQ((rows.taskColumns())[3].header, u"Estado"_s);
}

} // namespace
} // namespace vexlane
