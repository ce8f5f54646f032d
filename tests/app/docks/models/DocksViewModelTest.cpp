// The workspace model over a scripted automation service: when it rebuilds, what each
// selection shows, the draft commands and their messages, finished tasks and the chart.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimeZone>

#include "app/diagnostics/LogFeed.h"
#include "app/docks/models/DocksViewModel.h"
#include "app/localization/Loc.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "common/TestSupport.h"
#include "app/docks/ScriptedAutomation.h"
#include "engine/journal/EngineJournalEntry.h"
#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

/// 2024-01-01 00:00 UTC in Unix milliseconds: the fake clock's start.
constexpr qint64 kStartMs = 1704067200000;

// The default price and size pass the check made before a start (price above 1, size above 0).
// Each call makes a new object, so two settings with equal values still differ as pointers, which
// the tests on object identity rely on.
std::shared_ptr<LimitTaskSetting> setting(const QString& name, const char* price = "2.5",
                                          const char* size = "10")
{
    auto s = std::make_shared<LimitTaskSetting>();
    s->name = name;
    s->marketId = u"m1"_s;
    s->runnerId = u"r1"_s;
    s->price = dec(price);
    s->size = dec(size);
    return s;
}

// The age is in milliseconds before the clock's start. It decides the place in the orders table,
// which lists the newest first: 5'000 comes before 7'000. The key shows up in the tests as "o" and
// the number.
OrderSnapshot liveOrder(quint64 key, qint64 worker, qint64 agoMs)
{
    OrderSnapshot o;
    o.key = key;
    o.workerId = worker;
    o.placedAt = kStartMs - agoMs;
    o.price = dec("2.5");
    o.size = dec("10");
    return o;
}

// The stored counterpart of liveOrder, with the same age in milliseconds. Its row has a text key,
// so id 4 reads "h4" and cannot be mistaken for a live order with key 4.
OrderHistory storedOrder(qint64 id, qint64 worker, qint64 agoMs)
{
    OrderHistory o;
    o.id = id;
    o.workerId = worker;
    o.placedAt = kStartMs - agoMs;
    o.price = dec("1.9");
    o.size = dec("5");
    return o;
}

// Market row 7 is fixed here because fillWorld stores the price books of r1 and r2 under that row;
// the chart of a live worker finds them by row and runner id.
WorkerSnapshot liveWorker(qint64 id, qint64 task, const QString& runner, const QString& runnerId)
{
    WorkerSnapshot w;
    w.id = id;
    w.taskId = task;
    w.marketRowId = 7;
    w.scope.eventName = u"Leeds v Fulham"_s;
    w.scope.runnerName = runner;
    w.scope.runnerId = runnerId;
    return w;
}

// Worker 31 holds orders 1 and 2, worker 30 holds order 3. The ages interleave them, so the task's
// orders read o2,o3,o1 and a table grouped by worker would be noticed.
TaskSnapshot liveTask12()
{
    TaskSnapshot t;
    t.id = 12;
    t.name = u"Leeds"_s;
    t.type = EngineTaskType::Limit;
    t.setting = setting(u"Leeds"_s);
    // Listed out of id order: the workers table orders them.
    t.workers = {liveWorker(31, 12, u"Draw"_s, u"r2"_s), liveWorker(30, 12, u"Leeds"_s, u"r1"_s)};
    t.workers[0].orders = {liveOrder(1, 31, 10'000), liveOrder(2, 31, 5'000)};
    t.workers[1].orders = {liveOrder(3, 30, 7'000)};
    return t;
}

// The name is built from the id and reused in the setting, so that a draft copied from task 9 can
// be recognised by "Stored 9". Workers are left for the caller to add.
TaskHistory storedStatusTask(qint64 id, EngineTaskStatus status)
{
    TaskHistory t;
    t.id = id;
    t.name = u"Stored "_s + QString::number(id);
    t.type = EngineTaskType::Limit;
    t.status = status;
    t.setting = setting(t.name);
    return t;
}

// The event and runner names differ from those of the live workers, so a chart title shows at once
// which of the two it was made from.
WorkerHistory storedWorker(qint64 id, qint64 row, const QString& runnerId)
{
    WorkerHistory w;
    w.id = id;
    w.stockMarketId = row;
    w.runnerId = runnerId;
    w.eventName = u"Arsenal v Chelsea"_s;
    w.runnerName = u"Arsenal"_s;
    return w;
}

// The entries share one time, so their order in the events table can only come from the journal's
// sequence. The kind is Worker, not Order.
EngineJournalEntry taskEntry(qint64 task, qint64 worker)
{
    EngineJournalEntry e;
    e.time = QDateTime::fromMSecsSinceEpoch(kStartMs, QTimeZone::utc());
    e.taskId = task;
    e.workerId = worker;
    e.kind = EngineJournalKind::Worker;
    e.status = u"Active"_s;
    return e;
}

// The age is in seconds here, not in milliseconds as for the orders: 30 gives a book published
// 30'000 ms before the clock's start.
StoredBook storedBook(qint64 row, const QString& runner, qint64 agoSeconds, const char* back,
                      const char* lay)
{
    StoredBook b;
    b.stockMarketId = row;
    b.runnerId = runner;
    b.timePublish = kStartMs - agoSeconds * 1000;
    b.backPrice = dec(back);
    b.layPrice = dec(lay);
    b.state = 1;
    return b;
}

/// A row key as the tests write it: "d3" for a draft, "o5" for a live order, else the
/// number or text.
QString shortKey(const TableKey& key)
{
    if (key.isId())
        return QString::number(key.id());
    if (key.isText())
        return key.text();
    // Reached only when the key is neither an id nor a text, so object() is the form left to read.
    // Any object that is not a draft is written as a live order.
    return (key.object().kind == TableObjectKind::Draft ? u"d"_s : u"o"_s) +
           QString::number(key.object().serial);
}

// Turns the rows, in the order shown, into one text such as "d3,12,9,8", so that a single
// comparison checks content, order and duplicates.
QString keysOf(const TableModel& table)
{
    QStringList out;
    for (const TableRow& row : table.rows().rows())
        out.append(shortKey(row.key));
    return out.join(u',');
}

QStringList headersOf(const TableModel& table)
{
    QStringList out;
    for (const TableColumn& column : table.columns())
        out.append(column.header);
    return out;
}

// Selects by key as a view does by row, through setSelectedRow. Returns false and leaves the
// selection alone when the table has no such row, so callers wrap it in ASSERT_TRUE.
bool selectKey(TableModel& table, const TableKey& key)
{
    const QList<TableRow>& rows = table.rows().rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].key == key) {
            // The search ends with the selection, because selecting may rebuild the tables and the
            // row indexes found so far would no longer hold.
            table.setSelectedRow(int(i));
            return true;
        }
    return false;
}

// Holds the scripted service, the fake clock and the model between them. A test first sets up the
// service with fillWorld, then calls make(), and from there moves time only through the clock.
// Tests that go through several cases replace the service and the model in each round.
class DocksViewModelTest : public ::testing::Test {
public: // the selection table's steps reach the service and the clock

    void SetUp() override
    {
        // A rebuild takes one snapshot of the engine, so counting snapshots counts rebuilds.
        automation->onSnapshot = [this] { ++rebuilds; };
    }
    // The order matters. The testers watch tables that belong to the model, so they go first. The
    // model is disposed before held loads are released, so their results arrive at a model that
    // has stopped listening, and it is destroyed only after the event loop has delivered them.
    void TearDown() override
    {
        testers.clear();
        if (model)
            model->dispose();
        automation->releaseHistory();
        automation->releasePrices();
        automation->releaseStart();
        FakeClock::settle();
        model.reset();
        FakeClock::settle();
    }

    /// The running engine with task 12, stored tasks 9, 12 (its own stored row) and 8
    /// (setting unreadable), draft 3, a journal and two log lines.
    void fillWorld()
    {
        // A generation other than zero stands for a running engine; a default engine state is a
        // stopped one.
        automation->engine.generation = 1;
        automation->engine.tasks = {liveTask12()};
        // Orders 4 and 5 are 5 and 100 seconds old, so among the live orders one lands near the
        // top of the table and the other at its end.
        TaskHistory nine = storedStatusTask(9, EngineTaskStatus::Completed);
        nine.workers = {storedWorker(21, 8, u"r9"_s)};
        nine.workers[0].orders = {storedOrder(4, 21, 5'000), storedOrder(5, 21, 100'000)};
        TaskHistory eight = storedStatusTask(8, EngineTaskStatus::Failed);
        // Without a setting the task still lists its worker and has a chart, but there is nothing
        // to show in the settings panel or to copy into a draft.
        eight.setting = nullptr;
        eight.workers = {storedWorker(22, 8, u"r8"_s)};
        // Task 12 sits at index 2, which later tests rely on when they replace its stored row
        // through history[2]. The order here is not the shown one, 12,9,8.
        automation->history = {eight, nine, storedStatusTask(12, EngineTaskStatus::Active)};
        automation->draftList = {TaskDraft{3, setting(u"Draft"_s), {}}};
        // The entries are numbered from 1 in this order: task 12 owns 1, 3 and 4, task 9 owns 2.
        // The events table lists them newest first, so unfiltered it reads 4,3,2,1.
        automation->journal().reset(
            {taskEntry(12, 30), taskEntry(9, 21), taskEntry(12, 31), taskEntry(12, 30)});
        // Books are looked up by market row and runner id together. Runner r8 has none on purpose:
        // its chart exists without a tick.
        automation->prices[{7, u"r1"_s}] = {storedBook(7, u"r1"_s, 30, "2.5", "2.6"),
                                            storedBook(7, u"r1"_s, 10, "2.4", "2.5")};
        automation->prices[{7, u"r2"_s}] = {storedBook(7, u"r2"_s, 10, "3.4", "3.5")};
        automation->prices[{8, u"r9"_s}] = {storedBook(8, u"r9"_s, 600, "1.9", "2.0")};
        feed.add(QDateTime::fromMSecsSinceEpoch(kStartMs, QTimeZone::utc()), u"INFO"_s,
                 u"Engine"_s, u"first"_s);
        feed.add(QDateTime::fromMSecsSinceEpoch(kStartMs, QTimeZone::utc()), u"WARN"_s,
                 u"Bot"_s, u"second"_s);
    }

    // Call this after the service is set up, since the model asks for the stored tasks while it is
    // constructed.
    void make()
    {
        // The ladder pick is read through a callback when a command runs, so a test can set `pick`
        // after the model exists.
        model = std::make_unique<DocksViewModel>(
            *automation, [this] { return pick; }, clock,
            DocksViewModel::Sources{&loc, &feed, QTimeZone::utc()});
        // Each table is watched for breaches of the Qt item model rules, such as rows changed
        // without notice. In Warning mode they are logged and do not abort the run.
        for (TableModel* table : {model->tasks(), model->workers(), model->properties(),
                                  model->orders(), model->events(), model->log()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                table->rowsModel(), QAbstractItemModelTester::FailureReportingMode::Warning));
        // The stored tasks asked for at construction arrive and show at the first tick.
        clock.advance(250);
    }

    /// Ticks until a rebuild without a change would come (four ticks) and returns how
    /// many rebuilds ran meanwhile.
    int idleSecond()
    {
        const int before = rebuilds;
        clock.advance(1000);
        return rebuilds - before;
    }

    // Members are destroyed in reverse order. The testers and the model come last here because the
    // model keeps using the clock, the texts, the log feed and the service it was given.
    FakeClock clock;
    Loc loc{Loc::FileReader{}};
    LogFeed feed;
    // Held by pointer so that a test can start over with a fresh service. The model refers to the
    // service, so the old model has to be gone before the pointer is replaced.
    std::unique_ptr<test::ScriptedAutomation> automation =
        std::make_unique<test::ScriptedAutomation>();
    // What the ladder shows when a new task is asked for; empty means that no ladder is open.
    std::optional<LadderPick> pick;
    int rebuilds = 0;
    std::unique_ptr<DocksViewModel> model;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// ---- scheduling

TEST_F(DocksViewModelTest, ChangesRebuildAtTheNextTickAndOtherwiseOnceASecond)
{
    fillWorld();
    make();
    // Construction and the first tick already rebuild, so the test counts from here and not from
    // zero.
    const int settled = rebuilds;

    // Two changes within one tick: one rebuild, at the tick, not at the signal.
    Q_EMIT automation->changed();
    Q_EMIT automation->changed();
    EXPECT_EQ(rebuilds, settled);
    clock.advance(250);
    EXPECT_EQ(rebuilds, settled + 1);

    // No change: every fourth tick.
    clock.advance(750);
    EXPECT_EQ(rebuilds, settled + 1);
    clock.advance(250);
    EXPECT_EQ(rebuilds, settled + 2);
    // Together with the rebuilds at the signal and at the fourth tick this makes three since
    // `settled`; the log line below brings the fourth.
    EXPECT_EQ(idleSecond(), 1);

    // A log line may come from any thread: it marks dirty through the event loop.
    feed.add(QDateTime::fromMSecsSinceEpoch(kStartMs, QTimeZone::utc()), u"INFO"_s, u"X"_s,
             u"third"_s);
    clock.advance(250);
    EXPECT_EQ(rebuilds, settled + 4);
    EXPECT_EQ(keysOf(*model->log()), u"3,2,1"_s);
}

TEST_F(DocksViewModelTest, ARefreshDuringARebuildOnlyMarksDirty)
{
    fillWorld();
    make();
    clock.advance(1000);
    int nested = 0;
    // Only the first snapshot asks for another refresh. Were each one to do so, the tick below
    // would leave a new mark and rebuilds would follow at every tick.
    automation->onSnapshot = [this, &nested] {
        ++rebuilds;
        if (nested++ == 0)
            model->refresh(); // as a selection change raised while a table syncs
    };
    const int before = rebuilds;
    model->refresh();
    // One and not two: the inner call returned without rebuilding inside the running rebuild.
    EXPECT_EQ(rebuilds, before + 1);
    clock.advance(250); // the mark is caught by the next tick
    EXPECT_EQ(rebuilds, before + 2);
}

TEST_F(DocksViewModelTest, AFailedRebuildIsReportedAndTheNextOneRuns)
{
    fillWorld();
    make();
    ScopedLogCapture log;
    // The exception leaves the snapshot in the middle of a rebuild. refresh() has to log it and
    // return, and must also drop its mark of a running rebuild, or later calls would only mark the
    // model dirty.
    automation->onSnapshot = [this] {
        ++rebuilds;
        throw InvalidOperationException(u"engine gone"_s);
    };
    model->refresh();
    EXPECT_TRUE(log.sink().contains(u"Unhandled exception on the UI thread."_s));
    automation->onSnapshot = [this] { ++rebuilds; };
    // With no tasks left the summary has to change, which proves that the second rebuild ran to
    // its end and did not merely start.
    automation->engine.tasks.clear();
    const int before = rebuilds;
    model->refresh();
    EXPECT_EQ(rebuilds, before + 1);
    EXPECT_EQ(model->summary(), u"0 tasks · 0 workers"_s);
}

TEST_F(DocksViewModelTest, StoredTasksLoadOffTheRebuildOneAtATime)
{
    fillWorld();
    // The hold has to be in place before construction, which starts the first load. The model is
    // made by hand because make() would also advance the clock by a tick.
    automation->holdHistory();
    model = std::make_unique<DocksViewModel>(
        *automation, [this] { return pick; }, clock,
        DocksViewModel::Sources{&loc, &feed, QTimeZone::utc()});
    EXPECT_EQ(automation->count(u"loadHistory 100"_s), 1);
    // Task 12 shows already because the engine lists it as live; 9 and 8 exist only in the store.
    EXPECT_EQ(keysOf(*model->tasks()), u"d3,12"_s); // nothing stored has arrived yet

    // A new engine asks for a reload while one is in flight: no second load.
    automation->engine.generation = 2;
    Q_EMIT automation->changed();
    clock.advance(250);
    EXPECT_EQ(automation->count(u"loadHistory"_s), 1);

    // The arrival marks the model dirty; the next tick shows the rows and starts the
    // reload that was held back.
    automation->releaseHistory();
    // Delivers the loaded rows but no tick, so the table still reads as before.
    FakeClock::settle();
    EXPECT_EQ(keysOf(*model->tasks()), u"d3,12"_s);
    const int before = rebuilds;
    clock.advance(250);
    EXPECT_EQ(rebuilds, before + 1);
    EXPECT_EQ(keysOf(*model->tasks()), u"d3,12,9,8"_s);
    // The reload asked for by the new generation was remembered, not lost, while the first load
    // ran.
    EXPECT_EQ(automation->count(u"loadHistory"_s), 2);
}

TEST_F(DocksViewModelTest, DisposeStopsTheTickAndListensNoMore)
{
    fillWorld();
    make();
    // The one timer is the model's tick.
    EXPECT_EQ(clock.pendingTimers(), 1);
    model->dispose();
    EXPECT_EQ(clock.pendingTimers(), 0);
    const int before = rebuilds;
    // Tries each way to a rebuild in turn: the service's signal, a language change, a selection
    // and the passing of time.
    Q_EMIT automation->changed();
    loc.setLanguage(AppLanguage::Spanish);
    model->tasks()->setSelectedRow(0);
    clock.advance(2000);
    EXPECT_EQ(rebuilds, before);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(DocksViewModelTest, AnUnchangedRebuildNotifiesNothing)
{
    fillWorld();
    make();
    // Task 12 has a setting and a live chart, so more of the watched properties hold a value that
    // could be notified by mistake.
    ASSERT_TRUE(selectKey(*model->tasks(), TableKey(qint64(12))));
    clock.advance(1000);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto signal :
         {&DocksViewModel::summaryChanged, &DocksViewModel::engineStateChanged,
          &DocksViewModel::messageChanged, &DocksViewModel::chartChanged,
          &DocksViewModel::chartTitleChanged, &DocksViewModel::selectedSettingChanged,
          &DocksViewModel::settingsReadOnlyChanged, &DocksViewModel::showsSettingsChanged,
          &DocksViewModel::isDraftSelectedChanged, &DocksViewModel::isTaskSelectedChanged,
          &DocksViewModel::isEngineRunningChanged, &DocksViewModel::isStartingChanged})
        spies.push_back(std::make_unique<QSignalSpy>(model.get(), signal));
    // Keeping a reference holds the object alive, so a new one cannot get the same address and
    // pass the pointer comparison below.
    const std::shared_ptr<const EngineTaskSetting> shown = model->selectedSetting();

    // A new snapshot copies the task's setting: the shown object stays while its values do.
    Q_EMIT automation->changed();
    // One tick only: a live chart is built again once a second, and a longer wait would rightly
    // raise chartChanged.
    clock.advance(250);
    EXPECT_EQ(model->selectedSetting(), shown);
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0) << spy->signal().toStdString();
}

// ---- what a selection shows

struct SelectionCase {
    const char* name;
    // Runs after make(), and gets the fixture as well as the model so that a case can change the
    // service or advance the clock first.
    std::function<void(DocksViewModelTest&, DocksViewModel&)> select;
    QString workers;
    qsizetype properties;
    // Row keys newest first, live orders as "o" and stored ones as "h". Orders 2 and 4 are equally
    // old, and o2 is expected before h4.
    QString orders;
    QString events; // journal sequence numbers, newest first
    QString chartTitle;
    bool hasChart;
    bool readOnly;
    // Also tells whether selectedSetting() is set; the two have to agree.
    bool showsSettings;
    bool draftSelected;
    bool taskSelected;
    // The last three say which commands the selection enables: starting needs a draft and a
    // running engine, deleting needs only a draft, copying needs a task with a setting.
    bool canStart;
    bool canDelete;
    bool canCopy;
};

TEST_F(DocksViewModelTest, EachSelectionShowsItsRowsSettingAndChart)
{
    // Makes the selection step for a task id. The steps return nothing because ASSERT_TRUE leaves
    // its function with a plain return.
    const auto selectTask = [](qint64 id) {
        return [id](DocksViewModelTest&, DocksViewModel& m) {
            ASSERT_TRUE(selectKey(*m.tasks(), TableKey(id)));
        };
    };
    // Without a selected task, or with a draft, orders and events stay unfiltered. A task narrows
    // them to its workers and a worker to itself: 31 leaves o2,o1 and entry 3. With the engine
    // stopped only the stored orders h4,h5 remain. A task's chart is that of its worker with the
    // lowest id, so task 12 shows Leeds, worker 30, though 31 is listed first in the snapshot.
    const SelectionCase cases[] = {
        {"Nothing", [](DocksViewModelTest&, DocksViewModel&) {}, u""_s, 0,
         u"o2,h4,o3,o1,h5"_s, u"4,3,2,1"_s, u""_s, false, true, false, false, false, false,
         false, false},
        {"LiveTask", selectTask(12), u"30,31"_s, 0, u"o2,o3,o1"_s, u"4,3,1"_s,
         u"Leeds v Fulham — Leeds"_s, true, true, true, false, true, false, false, true},
        {"LiveWorker",
         [](DocksViewModelTest&, DocksViewModel& m) {
             // The task has to come first, since the workers table lists only the workers of the
             // selected task.
             ASSERT_TRUE(selectKey(*m.tasks(), TableKey(qint64(12))));
             ASSERT_TRUE(selectKey(*m.workers(), TableKey(qint64(31))));
         },
         u"30,31"_s, 8, u"o2,o1"_s, u"3"_s, u"Leeds v Fulham — Draw"_s, true, true, false,
         false, false, false, false, false},
        {"Draft",
         [](DocksViewModelTest&, DocksViewModel& m) {
             ASSERT_TRUE(selectKey(*m.tasks(), TableKey::draft(3)));
         },
         u""_s, 0, u"o2,h4,o3,o1,h5"_s, u"4,3,2,1"_s, u""_s, false, false, true, true, false,
         true, true, false},
        {"StoredTask", selectTask(9), u"21"_s, 0, u"h4,h5"_s, u"2"_s,
         u"Arsenal v Chelsea — Arsenal"_s, true, true, true, false, true, false, false, true},
        {"StoredWorker",
         [](DocksViewModelTest&, DocksViewModel& m) {
             ASSERT_TRUE(selectKey(*m.tasks(), TableKey(qint64(9))));
             ASSERT_TRUE(selectKey(*m.workers(), TableKey(qint64(21))));
         },
         u"21"_s, 6, u"h4,h5"_s, u"2"_s, u"Arsenal v Chelsea — Arsenal"_s, true, true, false,
         false, false, false, false, false},
        {"StoredTaskWithoutASetting", selectTask(8), u"22"_s, 0, u""_s, u""_s,
         u"Arsenal v Chelsea — Arsenal"_s, true, true, false, false, false, false, false,
         false},
        {"DraftWhileTheEngineIsStopped",
         [](DocksViewModelTest& t, DocksViewModel& m) {
             // The model must see the stopped engine before the draft is selected, hence the
             // signal and the tick. The draft can then be deleted but not started.
             t.automation->engine = {};
             Q_EMIT t.automation->changed();
             t.clock.advance(250);
             ASSERT_TRUE(selectKey(*m.tasks(), TableKey::draft(3)));
         },
         u""_s, 0, u"h4,h5"_s, u"4,3,2,1"_s, u""_s, false, false, true, true, false, false,
         true, false},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        automation = std::make_unique<test::ScriptedAutomation>();
        // The hook set in SetUp went away with the old service.
        automation->onSnapshot = [this] { ++rebuilds; };
        fillWorld();
        make();
        EXPECT_EQ(keysOf(*model->tasks()), u"d3,12,9,8"_s); // task 12 listed once
        c.select(*this, *model);
        EXPECT_EQ(keysOf(*model->workers()), c.workers);
        EXPECT_EQ(model->properties()->rows().count(), c.properties);
        EXPECT_EQ(keysOf(*model->orders()), c.orders);
        EXPECT_EQ(keysOf(*model->events()), c.events);
        EXPECT_EQ(model->chartTitle(), c.chartTitle);
        EXPECT_EQ(model->chart().has_value(), c.hasChart);
        EXPECT_EQ(model->settingsReadOnly(), c.readOnly);
        EXPECT_EQ(model->showsSettings(), c.showsSettings);
        EXPECT_EQ(model->selectedSetting() != nullptr, c.showsSettings);
        EXPECT_EQ(model->isDraftSelected(), c.draftSelected);
        EXPECT_EQ(model->isTaskSelected(), c.taskSelected);
        EXPECT_EQ(model->startDraftCommand()->canExecute(), c.canStart);
        EXPECT_EQ(model->deleteDraftCommand()->canExecute(), c.canDelete);
        EXPECT_EQ(model->copyToDraftCommand()->canExecute(), c.canCopy);
        // The testers go before the model whose tables they watch, and the model before the next
        // round replaces its service.
        testers.clear();
        model->dispose();
        model.reset();
    }
}

TEST_F(DocksViewModelTest, ADraftShowsItsOwnSettingObject)
{
    fillWorld();
    make();
    ASSERT_TRUE(selectKey(*model->tasks(), TableKey::draft(3)));
    // The very same object and not a copy, so that a change made to the shown setting is a change
    // to the draft. A live task's setting is copied with each snapshot.
    EXPECT_EQ(model->selectedSetting(), automation->draftList[0].setting);
    ASSERT_TRUE(model->selectedDraft());
    EXPECT_EQ(model->selectedDraft()->id, 3);
}

TEST_F(DocksViewModelTest, SummaryAndEngineStateFollowTheEngine)
{
    fillWorld();
    make();
    EXPECT_EQ(model->engineState(), u"Engine running"_s);
    EXPECT_EQ(model->summary(), u"1 task · 2 workers"_s);
    EXPECT_TRUE(model->isEngineRunning());
    EXPECT_TRUE(model->newTaskCommand()->canExecute());

    // The engine stops: its tasks are not taken for finished ones.
    ScopedLogCapture log;
    // A default state has no tasks either, so the model has to tell a stopped engine from one
    // whose tasks have finished.
    automation->engine = {};
    Q_EMIT automation->changed();
    clock.advance(250);
    EXPECT_EQ(model->engineState(), u"Engine not running"_s);
    // Empty without an engine, whereas a running engine without tasks reads "0 tasks · 0 workers".
    EXPECT_EQ(model->summary(), QString());
    EXPECT_FALSE(model->isEngineRunning());
    EXPECT_FALSE(model->newTaskCommand()->canExecute());
    // A minute brings about sixty rebuilds, more than the forty after which a task that is awaited
    // in vain gets a warning. None may come here.
    clock.advance(60'000);
    EXPECT_FALSE(log.sink().contains(u"left the engine"_s));
    EXPECT_EQ(model->message(), QString());
}

// ---- the chart

TEST_F(DocksViewModelTest, ALiveChartIsRebuiltOnceASecondAStoredOneOncePerSelection)
{
    fillWorld();
    make();
    ASSERT_TRUE(selectKey(*model->tasks(), TableKey(qint64(12))));
    ASSERT_TRUE(model->chart());
    ASSERT_EQ(model->chart()->ticks()->size(), 3u); // -30, -10 and now, at 2.4/2.5 the last
    // The clock stands 250 ms past its start after make(), and the part second is cut.
    EXPECT_EQ(model->chart()->ticks()->back().time, kStartMs / 1000);
    EXPECT_EQ(automation->count(u"loadPrices 7 r1"_s), 1);
    Q_EMIT automation->changed();
    clock.advance(250); // a rebuild within the second
    EXPECT_EQ(automation->count(u"loadPrices 7 r1"_s), 1);
    clock.advance(1000); // the next rebuild, a second after the first build
    EXPECT_EQ(automation->count(u"loadPrices 7 r1"_s), 2);

    ASSERT_TRUE(selectKey(*model->tasks(), TableKey(qint64(9))));
    EXPECT_EQ(automation->count(u"loadPrices 8 r9"_s), 1);
    clock.advance(5000);
    // Worker 21 is the only worker of task 9, so the selection changes while the chart's target
    // does not.
    ASSERT_TRUE(selectKey(*model->workers(), TableKey(qint64(21)))); // the same target
    EXPECT_EQ(automation->count(u"loadPrices 8 r9"_s), 1);
}

TEST_F(DocksViewModelTest, AChartForAWorkerNoLongerShownIsDropped)
{
    fillWorld();
    make();
    // Held from here on, so both selections below have their loads open at the same time.
    automation->holdPrices();
    ASSERT_TRUE(selectKey(*model->tasks(), TableKey(qint64(9))));
    // The title comes from the selection and does not wait for the prices.
    EXPECT_EQ(model->chartTitle(), u"Arsenal v Chelsea — Arsenal"_s);
    EXPECT_FALSE(model->chart());
    ASSERT_TRUE(selectKey(*model->tasks(), TableKey(qint64(12))));
    automation->releasePrices();
    FakeClock::settle();
    ASSERT_TRUE(model->chart());
    EXPECT_EQ(model->chartTitle(), u"Leeds v Fulham — Leeds"_s);
    // 2.5 is the first back price of r1. The chart of r9, whose load was released too, would begin
    // with 1.9.
    EXPECT_DOUBLE_EQ(model->chart()->ticks()->front().back, 2.5);

    // Row -1 clears the selection, and the chart goes with it at once.
    model->tasks()->setSelectedRow(-1);
    EXPECT_FALSE(model->chart());
    EXPECT_EQ(model->chartTitle(), QString());
}

TEST_F(DocksViewModelTest, AChartThatFailedToLoadIsAskedForAgainAtTheNextRebuild)
{
    fillWorld();
    make();
    ScopedLogCapture log;
    // Only the next load fails; the one after it succeeds.
    automation->failingPriceLoads = 1;
    ASSERT_TRUE(selectKey(*model->tasks(), TableKey(qint64(9)))); // a stored worker's chart
    FakeClock::settle();
    EXPECT_FALSE(model->chart());
    EXPECT_EQ(model->chartTitle(), u"Arsenal v Chelsea — Arsenal"_s);
    EXPECT_EQ(automation->count(u"loadPrices 8 r9"_s), 1);
    // The failed target must not count as built. Otherwise a stored chart, which is made once per
    // selection, would never appear.
    clock.advance(1000);
    FakeClock::settle();
    EXPECT_EQ(automation->count(u"loadPrices 8 r9"_s), 2);
    ASSERT_TRUE(model->chart());
    // Built once: the stored chart is not read again.
    clock.advance(3000);
    EXPECT_EQ(automation->count(u"loadPrices 8 r9"_s), 2);
}

// ---- commands

TEST_F(DocksViewModelTest, NewTaskWithoutALadderSaysSo)
{
    fillWorld();
    make();
    ScopedLogCapture log;
    model->newTaskCommand()->execute();
    // The command runs asynchronously, so its message is there only once the event loop has
    // settled.
    FakeClock::settle();
    EXPECT_EQ(model->message(), u"Open a market in the ladder first"_s);
    EXPECT_EQ(log.sink().messages(LogLevel::Info), QStringList{u"[Bot] New task: no ladder is open"_s});
    EXPECT_EQ(automation->count(u"createDraft"_s), 0);
}

TEST_F(DocksViewModelTest, ANewTaskFromARunnerWithoutBackPricesCannotStart)
{
    fillWorld();
    make();
    auto market = std::make_shared<StockMarket>();
    market->id = u"m9"_s;
    market->name = u"Match Odds"_s;
    market->eventName = u"Leeds v Fulham"_s;
    // An empty runner name, for which the id stands in: the task is named "Leeds v Fulham — r9".
    auto runner = std::make_shared<StockRunner>(u"r9"_s, QString());
    runner->book.set(1, dec("2.6"), dec("10")); // a lay price only
    pick = LadderPick{market, runner};

    model->newTaskCommand()->execute();
    FakeClock::settle();
    ASSERT_TRUE(automation->lastCreated);
    const auto* created = dynamic_cast<const LimitTaskSetting*>(automation->lastCreated.get());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->name, u"Leeds v Fulham — r9"_s);
    EXPECT_EQ(created->marketId, u"m9"_s);
    EXPECT_EQ(created->runnerId, u"r9"_s);
    EXPECT_EQ(created->side, StockSide::Back);
    // Without a back price there is nothing to propose, so the price stays zero and the draft
    // cannot be started until it is filled in.
    EXPECT_TRUE(created->price.isZero());
    EXPECT_TRUE(created->size.isZero());
    // The new draft follows draft 3 and comes before the tasks. It is also selected, ready for
    // editing.
    EXPECT_EQ(keysOf(*model->tasks()), u"d3,d101,12,9,8"_s);
    ASSERT_TRUE(model->isDraftSelected());
    EXPECT_EQ(model->selectedDraft()->id, 101);

    ScopedLogCapture log;
    // The command can be executed, and the check of price and size happens inside it: the user
    // gets a message and the service is not asked.
    model->startDraftCommand()->execute();
    FakeClock::settle();
    EXPECT_EQ(model->message(), u"Set a price above 1 and a size above 0"_s);
    EXPECT_EQ(log.sink().messages(LogLevel::Info),
              QStringList{u"[Bot] Draft 101 not started: invalid settings"_s});
    EXPECT_EQ(automation->count(u"startDraft"_s), 0);
}

TEST_F(DocksViewModelTest, NewTaskWithoutAnEngineSaysTheEngineIsOff)
{
    fillWorld();
    // The service refuses to make a draft although the engine still looks running, as when it
    // stops between the last rebuild and the click.
    automation->makesDrafts = false;
    make();
    auto market = std::make_shared<StockMarket>();
    market->id = u"m9"_s;
    market->name = u"Match Odds"_s;
    auto runner = std::make_shared<StockRunner>(u"r9"_s, u"Leeds"_s);
    runner->book.set(0, dec("2.5"), dec("10"));
    runner->book.set(0, dec("2.4"), dec("10"));
    pick = LadderPick{market, runner};
    model->newTaskCommand()->execute();
    FakeClock::settle();
    EXPECT_EQ(model->message(), u"Engine not running"_s);
    // The service records the setting it was asked for even when no draft comes of it.
    const auto* created = dynamic_cast<const LimitTaskSetting*>(automation->lastCreated.get());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->name, u"Match Odds — Leeds"_s); // no event name: the market's
    EXPECT_EQ(created->price, dec("2.4"));
}

TEST_F(DocksViewModelTest, StartingADraft)
{
    const struct {
        const char* name;
        bool gives;
        QString message;
        QString tasks;
        QString selected;
    } cases[] = {
        {"Started", true, QString(), u"12,13,9,8"_s, u"13"_s},
        {"Refused", false, u"The task could not be started"_s, u"d3,12,9,8"_s, u"d3"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        automation = std::make_unique<test::ScriptedAutomation>();
        automation->onSnapshot = [this] { ++rebuilds; };
        fillWorld();
        // Plays the engine's part: when it accepts, task 13 joins the engine's tasks before the
        // answer returns, so the rebuild that follows already finds it there.
        automation->startAnswer = [this, &c](const TaskDraft&) -> std::optional<TaskSnapshot> {
            if (!c.gives)
                return std::nullopt;
            TaskSnapshot task;
            task.id = 13;
            task.setting = setting(u"Draft"_s);
            automation->engine.tasks.push_back(task);
            return task;
        };
        make();
        ASSERT_TRUE(selectKey(*model->tasks(), TableKey::draft(3)));
        // Keeps the start unanswered, so that the state in between can be checked.
        automation->holdStart();
        QSignalSpy canStart(model->startDraftCommand(), &AsyncCommand::canExecuteChanged);
        model->startDraftCommand()->execute();
        FakeClock::settle();
        EXPECT_TRUE(model->isStarting());
        // While a start is under way a second one must not be possible, or the same draft could be
        // started twice.
        EXPECT_FALSE(model->startDraftCommand()->canExecute());
        EXPECT_GE(canStart.count(), 1);
        automation->releaseStart();
        FakeClock::settle();
        EXPECT_FALSE(model->isStarting());
        EXPECT_EQ(model->message(), c.message);
        EXPECT_EQ(keysOf(*model->tasks()), c.tasks);
        ASSERT_TRUE(model->tasks()->selectedKey());
        // The selection follows the draft to the task made from it; after a refusal it stays on
        // the draft, so the user can try again.
        EXPECT_EQ(shortKey(*model->tasks()->selectedKey()), c.selected);
        testers.clear();
        model->dispose();
        model.reset();
    }
}

TEST_F(DocksViewModelTest, DeleteAndCopyToDraft)
{
    fillWorld();
    make();
    ASSERT_TRUE(selectKey(*model->tasks(), TableKey::draft(3)));
    model->deleteDraftCommand()->execute();
    // Checked without settling: the deletion reaches the service within execute().
    EXPECT_EQ(automation->calls.last(), u"deleteDraft 3"_s);
    EXPECT_EQ(keysOf(*model->tasks()), u"12,9,8"_s);
    EXPECT_FALSE(model->isDraftSelected());

    ASSERT_TRUE(selectKey(*model->tasks(), TableKey(qint64(9))));
    model->copyToDraftCommand()->execute();
    FakeClock::settle();
    EXPECT_EQ(keysOf(*model->tasks()), u"d101,12,9,8"_s);
    EXPECT_TRUE(model->isDraftSelected());
    // The copy keeps the values of the stored task, its name included, under a draft id of its
    // own.
    const auto* copy = dynamic_cast<const LimitTaskSetting*>(model->selectedSetting().get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, u"Stored 9"_s);
}

// ---- tasks that leave the engine

TEST_F(DocksViewModelTest, AFinishedTaskIsAnnouncedOnceItsFinalRowIsLoaded)
{
    fillWorld();
    make();
    ScopedLogCapture log;
    // With the load held, the model knows that task 12 has left but not yet how it ended.
    automation->holdHistory();
    automation->engine.tasks.clear();
    Q_EMIT automation->changed();
    clock.advance(250);
    EXPECT_EQ(model->message(), QString()); // its stored row still says Active
    EXPECT_EQ(keysOf(*model->tasks()), u"d3,12,9,8"_s);

    // The final row also has an order with an error, which has to appear in both the message and
    // the log line.
    TaskHistory done = storedStatusTask(12, EngineTaskStatus::Completed);
    done.workers = {storedWorker(30, 7, u"r1"_s)};
    done.workers[0].orders = {storedOrder(6, 30, 1000)};
    done.workers[0].orders[0].error = u"Below the minimum"_s;
    // Index 2 is the place fillWorld gave to task 12.
    automation->history[2] = done;
    automation->releaseHistory();
    clock.advance(250);
    EXPECT_EQ(model->message(), u"Task 12: Completed: Below the minimum"_s);
    EXPECT_EQ(log.sink().messages(LogLevel::Info),
              QStringList{u"[Bot] Task 12 left the engine: Completed None; last error: Below the minimum"_s});
    // Announced once.
    model->refresh();
    clock.advance(2000);
    EXPECT_EQ(log.sink().messages(LogLevel::Info).size(), 1);
}

TEST_F(DocksViewModelTest, ATaskWithoutAFinalRowIsGivenUpAfterFortyRebuilds)
{
    fillWorld();
    make();
    ScopedLogCapture log;
    automation->engine.tasks.clear();
    // Each refresh() is one rebuild and no time passes. The stored row keeps saying Active, so
    // each of them finds no final status. The 39th must not warn yet, the 40th must.
    for (int i = 0; i < 39; ++i)
        model->refresh();
    EXPECT_TRUE(log.sink().messages(LogLevel::Warn).isEmpty());
    model->refresh();
    EXPECT_EQ(log.sink().messages(LogLevel::Warn),
              QStringList{u"[Bot] Task 12 left the engine without a final status in the database"_s});
    EXPECT_EQ(model->message(), QString());
    // No longer pending: the stored tasks are not read on every rebuild any more.
    const qsizetype loads = automation->count(u"loadHistory"_s);
    model->refresh();
    model->refresh();
    EXPECT_EQ(automation->count(u"loadHistory"_s), loads);
}

// A task restored and finished between two rebuilds never shows as live: the engine's count
// of finished tasks still has its final row read.
TEST_F(DocksViewModelTest, ATaskThatEndsBetweenTwoRebuildsShowsItsFinalRow)
{
    fillWorld();
    automation->engine.tasks.clear(); // the engine has not restored task 12 yet
    make();
    // Reads the status text from the fourth cell of task 12's row; an empty text means that the
    // row is missing or too short.
    const auto statusOf12 = [this] {
        for (const TableRow& row : model->tasks()->rows().rows())
            if (shortKey(row.key) == u"12"_s)
                return row.cells.size() > 3 ? row.cells[3].text : QString();
        return QString();
    };
    EXPECT_EQ(statusOf12(), u"Active"_s);

    // Task 12 was never live in a rebuild, so the model cannot notice it leaving. The changed
    // count is the only sign that a stored row has to be read again.
    automation->history[2] = storedStatusTask(12, EngineTaskStatus::Completed);
    automation->engine.finishedTasks = 1;
    Q_EMIT automation->changed();
    clock.advance(250);
    // The first tick sees the count and starts the load, the second shows what has arrived.
    clock.advance(250);
    EXPECT_EQ(statusOf12(), u"Completed"_s);
    // One load from construction and one for the changed count; the ticks alone cause none.
    EXPECT_EQ(automation->count(u"loadHistory"_s), 2);
}

TEST_F(DocksViewModelTest, TasksThatLeftAnEngineAreNotAwaitedFromTheNextOne)
{
    for (const quint64 next : {quint64(0), quint64(2)}) { // stopped, or started again
        SCOPED_TRACE(next);
        fillWorld();
        make();
        ScopedLogCapture log;
        automation->engine.tasks.clear(); // task 12 leaves: its final row is awaited
        model->refresh();
        automation->engine.generation = next;
        automation->history.clear(); // the next engine's store holds none of it
        // Fifty rebuilds go past the limit of forty, so a task still awaited from the old engine
        // would have given its warning by now.
        for (int i = 0; i < 50; ++i)
            model->refresh();
        EXPECT_TRUE(log.sink().messages(LogLevel::Warn).isEmpty());
        EXPECT_EQ(model->message(), QString());
        model.reset();
        testers.clear();
    }
}

// ---- language

TEST_F(DocksViewModelTest, ALanguageSwitchRelabelsEveryHeader)
{
    fillWorld();
    make();
    const QStringList english = headersOf(*model->tasks());
    loc.setLanguage(AppLanguage::Spanish);
    // Made after the switch from the same texts, so it gives the Spanish headers to compare with.
    // The tables must have changed without a tick.
    const DocksRows spanish(loc, QTimeZone::utc());
    const std::pair<TableModel*, QList<TableColumn>> tables[] = {
        {model->tasks(), spanish.taskColumns()},       {model->workers(), spanish.workerColumns()},
        {model->properties(), spanish.propertyColumns()}, {model->orders(), spanish.orderColumns()},
        {model->events(), spanish.eventColumns()},     {model->log(), spanish.logColumns()},
    };
    for (const auto& [table, columns] : tables) {
        QStringList expected;
        for (const TableColumn& column : columns)
            expected.append(column.header);
        EXPECT_EQ(headersOf(*table), expected);
    }
    // Without this the comparison above would also pass if the switch had changed nothing.
    EXPECT_NE(headersOf(*model->tasks()), english);
    EXPECT_EQ(model->engineState(), loc.t(u"Bot_EngineOn"_s));
    // The rows are made again in the new language too, kept ones included.
    const EngineJournalEntry newest = automation->journal().snapshot().back();
    const QList<TableCell>& cells = model->events()->rows().rows().front().cells;
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[3].text, spanish.event(newest).values[3]);
    // Separate texts that were not switched: the cell has to differ from the English wording,
    // which shows that it was really translated.
    Loc englishLoc{Loc::FileReader{}};
    EXPECT_NE(cells[3].text, DocksRows(englishLoc, QTimeZone::utc()).event(newest).values[3]);
}

} // namespace
} // namespace vexlane
