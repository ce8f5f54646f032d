// links: vexlane_app
// The workspace model's rebuild when nothing changed, as its once-a-second tick runs it: 100
// live tasks of 2 workers, 500 orders, 500 journal entries and 1000 log lines read, mapped
// and synced into the six tables. It should fit in one frame (16 ms). Model only, no drawing.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QTimeZone>

#include "../tests/app/docks/ScriptedAutomation.h"
#include "app/diagnostics/LogFeed.h"
#include "app/docks/models/DocksViewModel.h"
#include "app/localization/Loc.h"
#include "engine/journal/EngineJournalEntry.h"

using namespace vexlane;

namespace {

// Two timings run over one synthetic workspace that fill() builds: live tasks in the scripted
// engine, stored tasks in its history, a journal and a log feed. The first drives the whole view
// model through refresh(), with no input changing between passes. The second calls DocksRows
// directly on copies of the same data, so its time can be set against the first to see how much of
// a rebuild is text formatting. Both use the same fixed time zone.
constexpr int kTasks = 100;
constexpr int kWorkersPerTask = 2;
constexpr int kLiveOrdersPerWorker = 2;
constexpr int kStoredTasks = 50; // one worker of two orders each: 500 orders in all
constexpr int kEvents = 500;
constexpr int kLogLines = 1000;
constexpr qint64 kStartMs = 1'717'243'200'000; // 2024-06-01 12:00 UTC

// The callers pass their loop index, not the task's id, so task 1000 carries a setting named "Task
// 0". Each call makes a new object, so no two tasks share a setting.
std::shared_ptr<LimitTaskSetting> setting(int id)
{
    auto s = std::make_shared<LimitTaskSetting>();
    s->name = QStringLiteral("Task ") + QString::number(id);
    s->marketId = QStringLiteral("m1");
    s->runnerId = QStringLiteral("r1");
    s->price = Decimal::fromScaled(250, 2);
    s->size = Decimal(10);
    return s;
}

// Expects an empty automation and feed: tasks and lines are appended, so a second call would
// repeat their ids. Live tasks take ids 1000 to 1099 and stored ones 1 to 50, so the two sets
// never collide.
void fill(test::ScriptedAutomation& automation, LogFeed& feed)
{
    automation.engine.generation = 1;
    // Runs on across all tasks and workers, giving the live orders the unique keys 1 to 400.
    quint64 orderKey = 1;
    for (int t = 0; t < kTasks; ++t) {
        TaskSnapshot task;
        task.id = 1000 + t;
        task.name = QStringLiteral("Task ") + QString::number(task.id);
        task.type = EngineTaskType::Limit;
        task.setting = setting(t);
        for (int w = 0; w < kWorkersPerTask; ++w) {
            WorkerSnapshot worker;
            // Task 1003 gets workers 10030 and 10031. The ids stay unique only while a task has at
            // most ten workers.
            worker.id = task.id * 10 + w;
            worker.taskId = task.id;
            worker.marketRowId = 7;
            worker.scope.eventName = QStringLiteral("Leeds v Fulham");
            worker.scope.runnerName = QStringLiteral("Leeds");
            // Gives both signs: -3.00 for the first task, 0.01 for t = 43 and 3.93 for the last.
            worker.pnl = Decimal::fromScaled(t * 7 - 300, 2);
            for (int o = 0; o < kLiveOrdersPerWorker; ++o) {
                OrderSnapshot order;
                order.key = orderKey++;
                order.workerId = worker.id;
                // Key 1 is 1.5 s before the start and key 400 is 600 s before it, so a higher key
                // means an older order.
                order.placedAt = kStartMs - qint64(order.key) * 1'500;
                order.price = Decimal::fromScaled(150 + int(order.key % 300), 2);
                order.size = Decimal(10);
                order.status = EngineOrderStatus::Executable;
                worker.orders.push_back(order);
            }
            task.workers.push_back(std::move(worker));
        }
        automation.engine.tasks.push_back(std::move(task));
    }
    for (int t = 0; t < kStoredTasks; ++t) {
        TaskHistory task;
        task.id = 1 + t;
        task.name = QStringLiteral("Stored ") + QString::number(task.id);
        task.type = EngineTaskType::Limit;
        task.status = EngineTaskStatus::Completed;
        task.setting = setting(t);
        WorkerHistory worker;
        worker.id = 100 + t;
        for (int o = 0; o < 2; ++o) {
            OrderHistory order;
            order.id = t * 2 + o + 1;
            order.workerId = worker.id;
            // The extra 900 s puts every stored order, 901 to 1000 s back, behind the oldest live
            // one.
            order.placedAt = kStartMs - 900'000 - order.id * 1'000;
            order.price = Decimal::fromScaled(191, 2);
            order.size = Decimal(5);
            order.matched = Decimal(5);
            order.status = EngineOrderStatus::Completed;
            worker.orders.append(order);
        }
        task.workers.append(worker);
        automation.history.append(task);
    }
    std::vector<EngineJournalEntry> journal;
    for (int i = 0; i < kEvents; ++i) {
        EngineJournalEntry e;
        e.time = QDateTime::fromMSecsSinceEpoch(kStartMs - i * 1'000, QTimeZone::utc());
        e.taskId = 1000 + i % kTasks;
        // Must match the worker ids built above. Entry 101 gives task 1001 and worker 10011; as
        // kTasks is even, a task's entries all name the same one of its workers.
        e.workerId = e.taskId * 10 + i % kWorkersPerTask;
        e.kind = EngineJournalKind::Order;
        e.status = QStringLiteral("Executable");
        e.price = Decimal::fromScaled(250, 2);
        e.size = Decimal(10);
        journal.push_back(e);
    }
    automation.journal().reset(journal);
    // Log times rise by 1 ms a line, while the journal above runs backwards from the same start.
    for (int i = 0; i < kLogLines; ++i)
        feed.add(QDateTime::fromMSecsSinceEpoch(kStartMs + i, QTimeZone::utc()),
                 QStringLiteral("INFO"), QStringLiteral("Engine"),
                 QStringLiteral("[1000][10000][Process] Worker status Active"));
}

/// Nothing selected: every order, event and log line is read, mapped and synced.
void BM_UnchangedRebuild(benchmark::State& state)
{
    // The clock, feed and automation are declared before the model that is given them, so they are
    // destroyed after it.
    FakeClock clock;
    LogFeed feed;
    test::ScriptedAutomation automation;
    fill(automation, feed);
    DocksViewModel model(automation, {}, clock,
                         DocksViewModel::Sources{&Loc::instance(), &feed, QTimeZone(7200)});
    // Fills the tables outside the timing; without it the first timed pass would include adding
    // the rows.
    model.refresh(); // the stored tasks have arrived
    for (auto _ : state)
        model.refresh();
    state.counters["orders"] = model.orders()->rows().count();
    state.counters["events"] = model.events()->rows().count();
    state.counters["log"] = model.log()->rows().count();
    model.dispose();
}
BENCHMARK(BM_UnchangedRebuild)->Unit(benchmark::kMillisecond);

/// The row texts alone of the same rebuild: the share of the table rows' formatting in it.
void BM_RowTextsOnly(benchmark::State& state)
{
    LogFeed feed;
    test::ScriptedAutomation automation;
    fill(automation, feed);
    const DocksRows rows(Loc::instance(), QTimeZone(7200));
    // The inputs are copied once, before the loop, so taking snapshots is not part of the figure.
    const EngineSnapshot engine = automation.snapshot();
    const std::vector<EngineJournalEntry> journal = automation.journal().snapshot();
    const QList<LogLine> lines = feed.snapshot();
    std::vector<TableEntry> entries;
    for (auto _ : state) {
        for (const TaskSnapshot& task : engine.tasks) {
            entries.push_back(rows.task(task));
            for (const WorkerSnapshot& worker : task.workers)
                for (const OrderSnapshot& order : worker.orders)
                    entries.push_back(rows.order(order));
        }
        for (const TaskHistory& task : std::as_const(automation.history)) {
            entries.push_back(rows.task(task));
            // Reads the first worker only, which is enough because fill() gives each stored task
            // exactly one; front() needs that worker to exist.
            for (const OrderHistory& order : std::as_const(task.workers.front().orders))
                entries.push_back(rows.order(order));
        }
        for (const EngineJournalEntry& entry : journal)
            entries.push_back(rows.event(entry));
        for (const LogLine& line : lines)
            entries.push_back(rows.log(line));
        benchmark::DoNotOptimize(entries.data());
        // Keeps the vector's capacity, so after the first pass the 2150 entries of a pass cause no
        // regrowth. Destroying them is still timed.
        entries.clear();
    }
}
BENCHMARK(BM_RowTextsOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
