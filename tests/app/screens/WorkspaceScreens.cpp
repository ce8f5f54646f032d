/*
 * Builds made-up trading data for two pictures: the task and order tables, and a price chart. Both
 * count times back from the context's clock and use a DocksRows in UTC, so they do not depend on
 * the day or the machine's zone. For the tables, snapshots and history records become rows that
 * are synced into two models, which the set-up must own while QML points at them. For the chart,
 * stored books and journal entries go through ChartBuilder into one value, so nothing needs to be
 * owned.
 */
#include "WorkspaceScreens.h"

#include <vector>

#include <QTimeZone>

#include "app/docks/models/ChartBuilder.h"
#include "app/docks/tables/DocksRows.h"
#include "app/docks/tables/TableModel.h"
#include "app/localization/Loc.h"
#include "app/mvvm/AsyncCommand.h"
#include "base/async/Clock.h"
#include "base/format/DateTimeFormat.h"
#include "common/TestSupport.h"
#include "engine/EngineSnapshot.h"
#include "engine/journal/EngineJournalEntry.h"
#include "engine/storage/EngineHistoryRecords.h"
#include "engine/storage/TaskDraft.h"
#include "themes/chart/ChartData.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;
using test::dec;

TaskDraft draft(qint64 id, const QString& name)
{
    auto setting = std::make_shared<LimitTaskSetting>();
    setting->name = name;
    return {id, setting, {}};
}

// The orders are left empty; the caller adds them to the worker afterwards.
WorkerSnapshot worker(qint64 id, const QString& event, const QString& runner,
                      EngineWorkerStatus status, EngineWorkerReason reason)
{
    WorkerSnapshot w;
    w.id = id;
    w.scope.eventName = event;
    w.scope.runnerName = runner;
    w.status = status;
    w.reason = reason;
    return w;
}

// `matched` may be absent, which is distinct from a matched amount of zero; storedOrder below
// takes an amount every time.
OrderSnapshot liveOrder(quint64 key, qint64 worker, qint64 placedAt, const char* price,
                        const char* size, std::optional<Decimal> matched, EngineOrderStatus status)
{
    OrderSnapshot o;
    o.key = key;
    o.workerId = worker;
    o.role = EngineExecutorRole::Enter;
    // The side follows the key's parity: order 7 is Back and order 8 is Lay.
    o.side = key % 2 ? StockSide::Back : StockSide::Lay;
    o.placedAt = placedAt;
    o.price = dec(price);
    o.size = dec(size);
    o.matched = matched;
    o.status = status;
    return o;
}

OrderHistory storedOrder(qint64 id, qint64 worker, qint64 placedAt, const char* price,
                         const char* size, const char* matched, EngineOrderStatus status,
                         std::optional<QString> error)
{
    OrderHistory o;
    o.id = id;
    o.workerId = worker;
    o.placedAt = placedAt;
    o.role = EngineExecutorRole::Enter;
    o.side = StockSide::Back;
    o.price = dec(price);
    o.size = dec(size);
    o.matched = dec(matched);
    o.status = status;
    o.error = std::move(error);
    return o;
}

// Keeps the models and the command in one object, so a single entry in `owned` holds everything
// the QML properties point to. The command's coroutine returns at once, so running it does no
// work.
struct WorkspaceTablesScreen : QObject {
    WorkspaceTablesScreen(const DocksRows& rows)
        : tasks(rows.taskColumns()), orders(rows.orderColumns()), newTask([]() -> QCoro::Task<void> { co_return; })
    {
    }
    TableModel tasks;
    TableModel orders;
    AsyncCommand newTask;
};

} // namespace

ScreenSetup workspaceTables(ScreenContext& context)
{
    const DocksRows rows(Loc::instance(), QTimeZone::utc());
    auto screen = std::make_unique<WorkspaceTablesScreen>(rows);
    const qint64 now = toUnixMilliseconds(context.clock.utcNow());

    TaskSnapshot live;
    live.id = 14;
    live.name = u"Leeds to win"_s;
    live.type = EngineTaskType::Limit;
    live.workers = {worker(31, u"Leeds v Fulham"_s, u"Leeds"_s, EngineWorkerStatus::Active,
                           EngineWorkerReason::None),
                    worker(32, u"Leeds v Fulham"_s, u"Draw"_s, EngineWorkerStatus::Completed,
                           EngineWorkerReason::TakeProfit)};
    // Both orders carry the id of the worker they are put in, 31. At a clock of 12:00:00 they were
    // placed at 11:59:56 and 11:58:55; the first has no matched amount, the second 12.125 of 25.5.
    live.workers[0].orders = {
        liveOrder(7, 31, now - 4'000, "2.5", "10", std::nullopt, EngineOrderStatus::Executable),
        liveOrder(8, 31, now - 65'000, "2.48", "25.5", dec("12.125"), EngineOrderStatus::Traded)};
    // Copied after the orders are filled in, so this task has them too. Only the live task's
    // orders go into the order table, so they are not listed twice.
    TaskSnapshot held = live;
    held.id = 15;
    held.name = u"Over 2.5 goals, a name longer than its column"_s;
    held.status = EngineTaskStatus::Hold;
    // Drops worker 32 and keeps worker 31 with its orders.
    held.workers.resize(1);

    TaskHistory failed;
    failed.id = 12;
    failed.name = u"Arsenal v Chelsea"_s;
    failed.type = EngineTaskType::Limit;
    failed.status = EngineTaskStatus::Failed;
    failed.stopReason = EngineTaskStopReason::NoBalance;
    WorkerHistory failedWorker;
    failedWorker.id = 21;
    failedWorker.orders = {
        storedOrder(5, 21, now - 3'600'000, "1.91", "40", "0", EngineOrderStatus::Rejected,
                    u"Insufficient funds: the balance does not cover this order"_s),
        storedOrder(4, 21, now - 3'660'000, "1.9", "15", "15", EngineOrderStatus::Completed,
                    std::nullopt)};
    // A copy, not a move: the order table below still reads `failedWorker.orders`.
    failed.workers = {failedWorker};
    TaskHistory done;
    done.id = 9;
    done.name = u"<b>Markup</b> stays text"_s;
    done.type = EngineTaskType::Limit;
    done.status = EngineTaskStatus::Completed;

    std::vector<TableEntry> taskRows = {rows.draft(draft(3, u"New draft"_s)),
                                        rows.draft(draft(4, u"Tennis set 2"_s)),
                                        rows.task(live),
                                        rows.task(held),
                                        rows.task(failed),
                                        rows.task(done)};
    screen->tasks.sync(taskRows);
    // Set after the sync, once the rows exist. Counted from zero, row 2 is the live task, after
    // the two drafts.
    screen->tasks.setSelectedRow(2);

    // The rows are added newest first: orders 7 and 8 of the live task, then 5 and 4 of the failed
    // one.
    std::vector<TableEntry> orderRows;
    for (const OrderSnapshot& order : live.workers[0].orders)
        orderRows.push_back(rows.order(order));
    for (const OrderHistory& order : failedWorker.orders)
        orderRows.push_back(rows.order(order));
    screen->orders.sync(orderRows);

    ScreenSetup setup;
    // These pointers lead into the heap object, so they stay valid when `screen` is moved into
    // `owned`.
    setup.properties = {
        {u"tasks"_s, QVariant::fromValue<QObject*>(&screen->tasks)},
        {u"newTaskCommand"_s, QVariant::fromValue<QObject*>(&screen->newTask)},
        {u"orders"_s, QVariant::fromValue<QObject*>(&screen->orders)},
    };
    setup.owned.push_back(std::move(screen));
    return setup;
}

ScreenSetup workspaceChart(ScreenContext& context)
{
    const DocksRows rows(Loc::instance(), QTimeZone::utc());
    const QDateTime now = context.clock.utcNow();
    const qint64 nowMs = toUnixMilliseconds(now);
    constexpr qint64 kMinute = 60'000;

    QList<StoredBook> books;
    // One book every 30 seconds, both ends included: at a clock of 12:00 from 11:20:00 to
    // 11:58:00. The gap leaves out 11:35:30 to 11:37:30, five books, so 72 of 77 remain.
    for (qint64 at = nowMs - 40 * kMinute; at <= nowMs - 2 * kMinute; at += 30'000) {
        if (at > nowMs - 25 * kMinute && at < nowMs - 22 * kMinute)
            continue; // nothing stored for three minutes: the line is held flat
        // Counted from the time, not from the books added, so the price pattern runs on across the
        // gap as if nothing were left out.
        const qint64 step = (at - (nowMs - 40 * kMinute)) / 30'000;
        StoredBook book;
        book.stockMarketId = 7;
        book.runnerId = u"r1"_s;
        book.timePublish = at;
        // A repeatable zigzag in hundredths that drifts up by 0.01 every eight steps. Step 10
        // gives 230 + 70 % 11 + 10 / 8 = 235, a back price of 2.35, and as a multiple of five it
        // gets the wider spread: lay 2.39. Step 11 gives 2.31 and 2.33.
        book.backPrice = Decimal::fromScaled(230 + (step * 7) % 11 + step / 8, 2);
        book.layPrice = book.backPrice + Decimal::fromScaled(step % 5 == 0 ? 4 : 2, 2);
        // The start is included and the end is not: the four books from 11:45:00 to 11:46:30 are
        // suspended, and the one at 11:47:00 is open again.
        const bool suspended = at >= nowMs - 15 * kMinute && at < nowMs - 13 * kMinute;
        book.state = suspended ? qint32(StockMarketState::Suspended)
                               : qint32(StockMarketState::Open);
        books.append(book);
    }

    const auto order = [&](qint64 minutesAgo, const char* price, const char16_t* status) {
        EngineJournalEntry e;
        e.time = now.addMSecs(-minutesAgo * kMinute);
        e.taskId = 14;
        e.workerId = 31;
        e.kind = EngineJournalKind::Order;
        e.status = QString::fromUtf16(status);
        e.role = EngineExecutorRole::Enter;
        e.price = dec(price);
        e.size = dec("10");
        return e;
    };
    // Oldest first, from 11:26 to 11:54. The times lie within the span of the books and outside
    // both the gap and the suspension; keep that in mind when moving either.
    const std::vector<EngineJournalEntry> journal = {
        order(34, "2.34", u"Placing"), order(31, "2.34", u"Traded"),
        order(29, "2.34", u"Completed"), order(12, "2.38", u"Placing"),
        order(9, "2.38", u"Lapsed"), order(6, "2.40", u"Rejected"),
    };

    // Worker 31, market 7 and runner r1 repeat the ids given to the journal and the books above,
    // so change them together. The time is 11:50, between the second order's placing and its
    // lapse.
    const ChartTarget target{31, 7, u"r1"_s, EngineDateTime::utc(now.addMSecs(-10 * kMinute)),
                             u"Leeds v Fulham — Leeds"_s, true};
    // The current time goes in as seconds here, while the books carry milliseconds.
    const ChartData data =
        ChartBuilder::build(books, journal, target, now.toSecsSinceEpoch(), rows);

    ScreenSetup setup;
    setup.properties = {{u"chartTitle"_s, target.title},
                        {u"chartData"_s, QVariant::fromValue(data)}};
    return setup;
}

} // namespace vexlane::screens
