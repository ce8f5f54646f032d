/*
 * Fills the tables, the settings and the chart from the engine snapshot, the drafts, the stored
 * history, the journal and the log. One method, rebuild(), reads these sources and resolves the
 * selections: tasks first, then the chosen task's workers, then what depends on both. Engine and
 * log signals just set m_dirty for the next tick, while selection changes and commands call
 * refresh() directly. History and prices load in coroutines, which check after each wait that the
 * model still exists and is not disposed. The tables share the buffer m_entries, so each must be
 * synced and the buffer emptied before the next is filled.
 */
#include "app/docks/models/DocksViewModel.h"

#include <algorithm>
#include <span>
#include <type_traits>

#include <QPointer>

#include "app/diagnostics/LogFeed.h"
#include "app/docks/models/ChartBuilder.h"
#include "app/format/DisplayText.h"
#include "app/localization/Loc.h"
#include "app/mvvm/UiExceptionSink.h"
#include "app/services/IAutomationService.h"
#include "app/windows/WindowManager.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "engine/EngineSnapshot.h"
#include "engine/journal/EngineJournalEntry.h"
#include "engine/storage/StoredRecords.h"

namespace vexlane {

using namespace Qt::StringLiterals;

// Stops the build if one of the two aliases changes without the other.
static_assert(std::is_same_v<DocksViewModel::LadderPickFn, WindowManager::LadderPickFn>);

namespace {

// A change marked by a signal waits for the next tick, so about this long at most.
constexpr qint64 kTickMs = 250;
/// Ticks without a change between two rebuilds: once a second.
constexpr qint32 kIdleTicks = 4;
/// Rebuilds a task that left the engine is followed until its final row is stored.
constexpr qint32 kFinishedRebuilds = 40;
constexpr qint32 kStoredTaskLimit = 100;
// Most rows the orders, events and log tables take; the newest are kept.
constexpr qsizetype kOrderLimit = 500;
constexpr qsizetype kEventLimit = 500;
constexpr qsizetype kLogLimit = 1000;
/// How old a live worker's chart may grow before it is built again.
constexpr qint64 kLiveChartMs = 1000;

// Statuses that end the wait in trackFinished(); with any other, the stored row is not the final
// one yet.
bool isFinal(EngineTaskStatus status)
{
    return status == EngineTaskStatus::Completed || status == EngineTaskStatus::Cancelled ||
           status == EngineTaskStatus::Failed;
}

// Settings of another type count as different even from themselves, so keepSetting() then takes
// the new object.
bool sameValues(const EngineTaskSetting& a, const EngineTaskSetting& b)
{
    const auto* limitA = dynamic_cast<const LimitTaskSetting*>(&a);
    const auto* limitB = dynamic_cast<const LimitTaskSetting*>(&b);
    return limitA && limitB && *limitA == *limitB;
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

QString titleOf(const QString& eventName, const QString& runnerName)
{
    return eventName + u" — "_s + runnerName;
}

/// Appends the row of the log line or journal entry numbered `sequence`: the row shown for
/// it before when there is one (such rows never change, only their language), else
/// `make()`. `previous` runs newest first like the rows asked for, so one cursor finds them.
template <typename Make>
void appendStable(std::vector<TableEntry>& out, const std::vector<TableEntry>& previous,
                  size_t& cursor, qint64 sequence, Make make)
{
    // The cursor just moves forward, so both lists are walked once. With 9, 8, 7 shown before and
    // 8 asked for, it passes 9 and reuses the row of 8; a new 10 stops it at 9 and is made.
    while (cursor < previous.size() && previous[cursor].key.id() > sequence)
        ++cursor;
    if (cursor < previous.size() && previous[cursor].key.id() == sequence)
        out.push_back(previous[cursor]);
    else
        out.push_back(make());
}

} // namespace

/// What the Tasks and Workers selections resolve to in one rebuild; pointers into that
/// rebuild's snapshot, drafts and stored tasks.
struct DocksViewModel::Selection {
    // At most one of draft, liveTask and storedTask is set. A liveWorker belongs to liveTask and a
    // storedWorker to storedTask.
    const TaskDraft* draft = nullptr;
    const TaskSnapshot* liveTask = nullptr;
    const TaskHistory* storedTask = nullptr;
    const WorkerSnapshot* liveWorker = nullptr;
    const WorkerHistory* storedWorker = nullptr;
};

DocksViewModel::DocksViewModel(IAutomationService& automation, LadderPickFn ladderPick,
                               Clock& clock, QObject* parent)
    : DocksViewModel(automation, std::move(ladderPick), clock, Sources{}, parent)
{
}

// A source left null falls back to the shared instance. The tables need the columns of m_rows, and
// m_rows needs m_loc, so they must be initialised in this order. The commands' conditions read
// plain flags, so the setter of each flag has to refresh the commands that depend on it.
DocksViewModel::DocksViewModel(IAutomationService& automation, LadderPickFn ladderPick,
                               Clock& clock, Sources sources, QObject* parent)
    : QObject(parent),
      m_automation(automation),
      m_ladderPick(std::move(ladderPick)),
      m_clock(clock),
      m_loc(sources.loc ? *sources.loc : Loc::instance()),
      m_feed(sources.feed ? *sources.feed : LogFeed::instance()),
      m_rows(m_loc, sources.zone),
      m_logger(u"Bot"_s),
      m_tasks(m_rows.taskColumns()),
      m_workers(m_rows.workerColumns()),
      m_properties(m_rows.propertyColumns()),
      m_orders(m_rows.orderColumns()),
      m_events(m_rows.eventColumns()),
      m_log(m_rows.logColumns()),
      m_newTaskCommand([this] { return newTask(); }, [this] { return m_isEngineRunning; }),
      m_startDraftCommand([this] { return startDraft(); },
                          [this] { return m_isDraftSelected && m_isEngineRunning && !m_isStarting; }),
      m_deleteDraftCommand([this] { deleteDraft(); }, [this] { return m_isDraftSelected; }),
      m_copyToDraftCommand([this] { return copyToDraft(); },
                           [this] { return m_isTaskSelected && m_isEngineRunning; }),
      m_tick(clock)
{
    // If a sync inside rebuild() changes a selection, this leads back into refresh(), which then
    // just marks the model dirty.
    m_connections.push_back(
        connect(&m_tasks, &TableModel::selectedKeyChanged, this, &DocksViewModel::refresh));
    m_connections.push_back(
        connect(&m_workers, &TableModel::selectedKeyChanged, this, &DocksViewModel::refresh));
    // Engine and log events only mark the model dirty; the tick does the work. The log feed
    // may signal from any thread.
    m_connections.push_back(
        connect(&m_automation, &IAutomationService::changed, this, [this] { m_dirty = true; }));
    m_connections.push_back(connect(
        &m_feed, &LogFeed::added, this, [this] { m_dirty = true; }, Qt::QueuedConnection));
    m_connections.push_back(
        connect(&m_loc, &Loc::languageChanged, this, &DocksViewModel::onLanguageChanged));
    armTick();
    // Fills the tables now instead of at the first tick.
    refresh();
}

DocksViewModel::~DocksViewModel()
{
    dispose();
}

// May run more than once: the destructor calls it again after an earlier call.
void DocksViewModel::dispose()
{
    // Set before anything else: a load that ends later sees the flag and leaves the model alone,
    // and refresh() does nothing from here on.
    m_disposed = true;
    m_tick.stop();
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
}

// ---- scheduling

void DocksViewModel::armTick()
{
    m_tick.start(kTickMs, [this] { onTick(); });
}

void DocksViewModel::onTick()
{
    if (m_disposed)
        return;
    // Each start gives one tick, so the next is armed before the early return below, which would
    // otherwise end the ticking.
    armTick();
    // Without changes the count goes 1, 2, 3 and returns; the fourth tick rebuilds. A dirty model
    // rebuilds at once and leaves the count alone, which rebuild() sets back to 0.
    if (!m_dirty && ++m_tickCount < kIdleTicks)
        return;
    refresh();
}

void DocksViewModel::refresh()
{
    if (m_disposed)
        return;
    // A nested rebuild would use m_entries while the outer one is filling it. The mark outlives
    // the outer rebuild, which clears m_dirty at its start, so the next tick catches up.
    if (m_refreshing) {
        m_dirty = true;
        return;
    }
    m_refreshing = true;
    guardUi([this] { rebuild(); });
    m_refreshing = false;
}

void DocksViewModel::onLanguageChanged()
{
    // These rows hold texts in the old language; with the caches empty, appendStable() makes them
    // anew.
    m_eventRows.clear();
    m_logRows.clear();
    guardUi([this] {
        m_tasks.setColumns(m_rows.taskColumns());
        m_workers.setColumns(m_rows.workerColumns());
        m_properties.setColumns(m_rows.propertyColumns());
        m_orders.setColumns(m_rows.orderColumns());
        m_events.setColumns(m_rows.eventColumns());
        m_log.setColumns(m_rows.logColumns());
    });
    refresh();
}

// ---- rebuild

void DocksViewModel::syncTable(TableModel& table)
{
    // Hands the collected rows to the table and empties the buffer for the next one. Called with
    // nothing collected, it empties the table.
    table.sync(m_entries);
    m_entries.clear();
}

void DocksViewModel::rebuild()
{
    // Cleared before the sources are read, so a change that arrives during the rebuild still
    // leaves its mark for the next tick.
    m_dirty = false;
    m_tickCount = 0;

    // Kept to the end of the rebuild, because `live` and the selection point into it. Generation 0
    // means that no engine is there.
    const EngineSnapshot snapshot = m_automation.snapshot();
    const bool hasHost = snapshot.generation != 0;
    std::vector<const TaskSnapshot*> live;
    live.reserve(snapshot.tasks.size());
    for (const TaskSnapshot& task : snapshot.tasks)
        live.push_back(&task);
    // Ascending ids are also what trackFinished() needs: it takes its list from this order and
    // searches it by halves.
    std::stable_sort(live.begin(), live.end(),
                     [](const TaskSnapshot* a, const TaskSnapshot* b) { return a->id < b->id; });

    // Has to run before the stored tasks are collected: it updates m_runningTaskIds, which filters
    // them, and a history load that ends at once would replace m_storedTasks under pointers
    // already taken.
    trackFinished(snapshot, live);

    std::vector<const TaskHistory*> stored;
    stored.reserve(size_t(m_storedTasks.size()));
    // A task can be running and stored at the same time; it is then shown once, as the live one.
    for (const TaskHistory& task : std::as_const(m_storedTasks))
        if (!std::binary_search(m_runningTaskIds.begin(), m_runningTaskIds.end(), task.id))
            stored.push_back(&task);
    std::stable_sort(stored.begin(), stored.end(),
                     [](const TaskHistory* a, const TaskHistory* b) { return a->id > b->id; });

    // Kept as a local like the snapshot, since selection.draft points into it. The table shows
    // drafts first, then running tasks by rising id, then stored ones by falling id.
    const QList<TaskDraft> drafts = m_automation.drafts();
    for (const TaskDraft& draft : drafts)
        m_entries.push_back(m_rows.draft(draft));
    for (const TaskSnapshot* task : live)
        m_entries.push_back(m_rows.task(*task));
    for (const TaskHistory* task : stored)
        m_entries.push_back(m_rows.task(*task));
    syncTable(m_tasks);

    Selection selection;
    // Read after the sync, so that it is the key the table holds with its new rows.
    const std::optional<TableKey>& taskKey = m_tasks.selectedKey();
    if (taskKey && taskKey->isObject() && taskKey->object().kind == TableObjectKind::Draft) {
        for (const TaskDraft& draft : drafts)
            if (TableKey::draft(draft.id) == *taskKey) {
                selection.draft = &draft;
                break;
            }
    } else if (taskKey && taskKey->isId()) {
        // One id finds the task while it runs and later as a stored row, so the same key serves
        // both.
        const qint64 id = taskKey->id();
        for (const TaskSnapshot* task : live)
            if (task->id == id) {
                selection.liveTask = task;
                break;
            }
        if (!selection.liveTask)
            for (const TaskHistory* task : stored)
                if (task->id == id) {
                    selection.storedTask = task;
                    break;
                }
    }

    // Stays empty unless a running task is selected. It is kept beyond this block because the
    // chart falls back to its first worker.
    std::vector<const WorkerSnapshot*> liveWorkers;
    if (selection.liveTask) {
        for (const WorkerSnapshot& worker : selection.liveTask->workers)
            liveWorkers.push_back(&worker);
        std::stable_sort(
            liveWorkers.begin(), liveWorkers.end(),
            [](const WorkerSnapshot* a, const WorkerSnapshot* b) { return a->id < b->id; });
        for (const WorkerSnapshot* worker : liveWorkers)
            m_entries.push_back(m_rows.worker(*worker));
    }
    if (selection.storedTask)
        for (const WorkerHistory& worker : selection.storedTask->workers)
            m_entries.push_back(m_rows.worker(worker));
    syncTable(m_workers);

    // Resolved after the workers table has been synced, and only against workers of the selected
    // task, so a key left from another task finds nothing.
    const std::optional<TableKey>& workerKey = m_workers.selectedKey();
    if (workerKey && workerKey->isId()) {
        for (const WorkerSnapshot* worker : liveWorkers)
            if (worker->id == workerKey->id()) {
                selection.liveWorker = worker;
                break;
            }
        if (!selection.liveWorker && selection.storedTask)
            for (const WorkerHistory& worker : selection.storedTask->workers)
                if (worker.id == workerKey->id()) {
                    selection.storedWorker = &worker;
                    break;
                }
    }

    if (selection.liveWorker) {
        const QList<TableEntry> rows = m_rows.workerProperties(*selection.liveWorker);
        m_properties.sync(std::span<const TableEntry>(rows.constData(), size_t(rows.size())));
    } else if (selection.storedWorker) {
        const QList<TableEntry> rows = m_rows.workerProperties(*selection.storedWorker);
        m_properties.sync(std::span<const TableEntry>(rows.constData(), size_t(rows.size())));
    } else {
        // Nothing has been collected here, so this empties the table.
        syncTable(m_properties);
    }

    // Copied, because `drafts` ends with this rebuild while the commands use the selected draft
    // later.
    if (selection.draft)
        m_selectedDraft = *selection.draft;
    else
        m_selectedDraft.reset();

    // A selected worker leaves the setting empty. The settings are then hidden, and copying the
    // task to a draft is disabled until the worker is deselected.
    std::shared_ptr<const EngineTaskSetting> setting;
    if (selection.liveWorker || selection.storedWorker)
        setting = nullptr;
    else if (selection.draft)
        setting = selection.draft->setting;
    else if (selection.liveTask)
        setting = selection.liveTask->setting;
    else if (selection.storedTask)
        setting = selection.storedTask->setting;
    keepSetting(setting ? taskKey : std::nullopt, std::move(setting));

    // The calls below read m_selectedSetting, so keepSetting() must come first. A draft is the one
    // selection whose settings can be edited.
    setSettingsReadOnly(!selection.draft);
    setShowsSettings(m_selectedSetting != nullptr);
    setIsDraftSelected(selection.draft != nullptr);
    setIsTaskSelected((selection.liveTask || selection.storedTask) && m_selectedSetting);
    setIsEngineRunning(hasHost);

    showOrders(selection, live, stored);

    std::optional<ChartTarget> target;
    // Without a selected worker the chart shows the task's first one: the lowest id of a running
    // task, or the first in stored order. With a draft or no task selected there is no target, and
    // showChart() clears the chart.
    const WorkerSnapshot* chartWorker = selection.liveWorker;
    if (!chartWorker && !liveWorkers.empty())
        chartWorker = liveWorkers.front();
    const WorkerHistory* storedChartWorker = selection.storedWorker;
    if (!storedChartWorker && selection.storedTask && !selection.storedTask->workers.isEmpty())
        storedChartWorker = &selection.storedTask->workers.front();
    if (chartWorker) {
        const EngineRunnerScope& scope = chartWorker->scope;
        target = ChartTarget{chartWorker->id,     chartWorker->marketRowId,
                             scope.runnerId,      scope.startTime,
                             titleOf(scope.eventName, scope.runnerName), true};
    } else if (storedChartWorker) {
        target = ChartTarget{storedChartWorker->id,
                             storedChartWorker->stockMarketId,
                             storedChartWorker->runnerId,
                             storedChartWorker->startTime,
                             titleOf(storedChartWorker->eventName, storedChartWorker->runnerName),
                             false};
    }
    showChart(std::move(target));

    showEvents(selection);
    showLog();

    setEngineState(m_loc.t(hasHost ? u"Bot_EngineOn"_s : u"Bot_EngineOff"_s));
    // Counts what runs in the engine; drafts and stored tasks are left out.
    if (hasHost) {
        qint64 workerCount = 0;
        for (const TaskSnapshot* task : live)
            workerCount += qint64(task->workers.size());
        const qint64 taskCount = qint64(live.size());
        setSummary(
            m_loc.t(countedKey(u"Bot_Summary", {taskCount, workerCount}), taskCount, workerCount));
    } else {
        setSummary(QString());
    }
}

void DocksViewModel::keepSetting(const std::optional<TableKey>& key,
                                 std::shared_ptr<const EngineTaskSetting> setting)
{
    // A task's setting comes as a new copy with every snapshot or history load: the shown
    // object stays while it is the same task's with the same values. A draft's setting is
    // the object the sheet edits, so it is always taken as it is.
    const bool sameTask = key && key->isId() && m_settingKey == key;
    if (sameTask && setting && m_selectedSetting && sameValues(*setting, *m_selectedSetting))
        return;
    // Updated even if the same object is set again, so that the next rebuild compares with the
    // right task.
    m_settingKey = key;
    if (!setIfChanged(m_selectedSetting, std::move(setting)))
        return;
    Q_EMIT selectedSettingChanged();
}

void DocksViewModel::trackFinished(const EngineSnapshot& snapshot,
                                   const std::vector<const TaskSnapshot*>& live)
{
    // Compares the ids seen at the last look with those of now. With 3 and 5 before and just 5
    // now, task 3 goes to m_pendingFinished, and the history is read again until its row has a
    // final status or its count runs out.
    const quint64 generation = snapshot.generation;
    std::vector<qint64> current;
    current.reserve(live.size());
    for (const TaskSnapshot* task : live)
        current.push_back(task->id);
    // A new or vanished engine never counts its tasks as finished, nor waits for the final
    // rows of tasks that left the engine before it: those are not this engine's to report.
    if (generation != m_lastGeneration) {
        // With the new ids taken over here, the loop below finds none missing.
        m_lastGeneration = generation;
        m_runningTaskIds = current;
        m_pendingFinished.clear();
        m_reloadHistory = true;
    }
    // A task may have left the engine without this model ever seeing it run (restored and
    // finished between two looks): its final row is read again all the same.
    if (snapshot.finishedTasks != m_lastFinishedTasks) {
        m_lastFinishedTasks = snapshot.finishedTasks;
        m_reloadHistory = true;
    }
    for (const qint64 id : m_runningTaskIds) {
        if (std::binary_search(current.begin(), current.end(), id))
            continue;
        const auto pending = std::find_if(m_pendingFinished.begin(), m_pendingFinished.end(),
                                          [id](const auto& p) { return p.first == id; });
        // A task that is already awaited, having come back and left again, gets the full count
        // once more instead of a second entry.
        if (pending != m_pendingFinished.end())
            pending->second = kFinishedRebuilds;
        else
            m_pendingFinished.emplace_back(id, kFinishedRebuilds);
    }
    // Stays sorted, as the searches here and in rebuild() require; startDraft() inserts at the
    // sorted place for the same reason.
    m_runningTaskIds = std::move(current);
    // Asks for a new load in each rebuild while a task is awaited. A finished load marks the model
    // dirty, so these rebuilds come faster than the idle second and the count is not a number of
    // seconds.
    if (!m_pendingFinished.empty())
        m_reloadHistory = true;
    startHistoryLoad();

    // The load just started usually ends later, so this looks at the rows of an earlier one.
    for (auto it = m_pendingFinished.begin(); it != m_pendingFinished.end();) {
        const qint64 id = it->first;
        const auto stored = std::find_if(m_storedTasks.cbegin(), m_storedTasks.cend(),
                                         [id](const TaskHistory& t) { return t.id == id; });
        if (stored == m_storedTasks.cend() || !isFinal(stored->status)) {
            // The first look, in the rebuild that added the task, takes the count from 40 to 39;
            // the fortieth without a final row reaches 0 and gives up with a warning.
            if (--it->second > 0) {
                ++it;
                continue;
            }
            it = m_pendingFinished.erase(it);
            m_logger.warn(u"[Bot] Task {0} left the engine without a final status in the database",
                          id);
            continue;
        }
        // Removed before it is reported, so each departure is announced once. `stored` points into
        // m_storedTasks and stays valid.
        it = m_pendingFinished.erase(it);
        // If several tasks finish in one rebuild, the last message stays on show; the log has a
        // line for each.
        setMessage(m_rows.finished(*stored));
        QList<OrderHistory> orders;
        for (const WorkerHistory& worker : stored->workers)
            orders.append(worker.orders);
        m_logger.info(u"[Bot] Task {0} left the engine: {1} {2}; last error: {3}", id,
                      stored->status, stored->stopReason,
                      DocksRows::lastError(orders).value_or(u"none"_s));
    }
}

void DocksViewModel::startHistoryLoad()
{
    // While a load is under way the request stays set. That load may have read the rows before the
    // change, so a later rebuild starts another.
    if (!m_reloadHistory || m_historyLoading)
        return;
    m_reloadHistory = false;
    // Set before the call, since the coroutine runs at once up to its first wait and may even
    // finish there, which clears the flag.
    m_historyLoading = true;
    detach(loadHistory(), u"Loading the task history"_s, m_logger);
}

QCoro::Task<void> DocksViewModel::loadHistory()
{
    // The model may be destroyed during the wait, so no member may be touched afterwards before
    // this has been checked.
    const QPointer<DocksViewModel> alive(this);
    QList<TaskHistory> tasks;
    try {
        QCoro::Task<QList<TaskHistory>> load = m_automation.loadHistoryAsync(kStoredTaskLimit);
        tasks = co_await std::move(load);
    } catch (...) {
        // Left set, the flag would block all later loads.
        if (alive)
            alive->m_historyLoading = false;
        throw;
    }
    if (!alive)
        co_return;
    m_historyLoading = false;
    if (m_disposed)
        co_return;
    m_storedTasks = std::move(tasks);
    // Left to the next tick: the load may have ended inside a rebuild, and that one still has to
    // finish.
    m_dirty = true;
}

void DocksViewModel::showOrders(const Selection& selection,
                                const std::vector<const TaskSnapshot*>& live,
                                const std::vector<const TaskHistory*>& stored)
{
    // Puts running and stored orders in one list that can be sorted by time. Exactly one of the
    // two pointers is set, and it tells which kind of row to make.
    struct Placed {
        qint64 time;
        const OrderSnapshot* live;
        const OrderHistory* stored;
    };
    std::vector<Placed> placed;
    const auto addLive = [&placed](const WorkerSnapshot& worker) {
        for (const OrderSnapshot& order : worker.orders)
            placed.push_back({order.placedAt, &order, nullptr});
    };
    const auto addStored = [&placed](const WorkerHistory& worker) {
        for (const OrderHistory& order : worker.orders)
            placed.push_back({order.placedAt, nullptr, &order});
    };
    // The narrowest selection decides: a worker's orders, else those of its task. With a draft or
    // nothing selected, the orders of all running and listed stored tasks are shown.
    if (selection.liveWorker) {
        addLive(*selection.liveWorker);
    } else if (selection.liveTask) {
        for (const WorkerSnapshot& worker : selection.liveTask->workers)
            addLive(worker);
    } else if (selection.storedWorker) {
        addStored(*selection.storedWorker);
    } else if (selection.storedTask) {
        for (const WorkerHistory& worker : selection.storedTask->workers)
            addStored(worker);
    } else {
        for (const TaskSnapshot* task : live)
            for (const WorkerSnapshot& worker : task->workers)
                addLive(worker);
        for (const TaskHistory* task : stored)
            for (const WorkerHistory& worker : task->workers)
                addStored(worker);
    }
    // Newest first; equal times keep live before stored.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.time > b.time; });
    // Cut after sorting, so the oldest orders drop out whichever task they belong to, and rows are
    // made just for those shown.
    const size_t shown = std::min(placed.size(), size_t(kOrderLimit));
    for (size_t i = 0; i < shown; ++i)
        m_entries.push_back(placed[i].live ? m_rows.order(*placed[i].live)
                                           : m_rows.order(*placed[i].stored));
    syncTable(m_orders);
}

void DocksViewModel::showEvents(const Selection& selection)
{
    const std::vector<EngineJournalEntry> journal = m_automation.journal().snapshot();
    std::optional<qint64> workerId;
    std::optional<qint64> taskId;
    // At most one of the two ids is set. With neither, the journal is shown unfiltered.
    if (selection.liveWorker)
        workerId = selection.liveWorker->id;
    else if (selection.storedWorker)
        workerId = selection.storedWorker->id;
    else if (selection.liveTask)
        taskId = selection.liveTask->id;
    else if (selection.storedTask)
        taskId = selection.storedTask->id;
    size_t cursor = 0;
    // Walked from the end, as appendStable() needs falling sequence numbers.
    for (auto it = journal.crbegin(); it != journal.crend(); ++it) {
        // Counts accepted rows, not entries looked at, so a filtered view reaches further back. It
        // relies on m_entries being empty on entry.
        if (qsizetype(m_entries.size()) >= kEventLimit)
            break;
        if ((workerId && it->workerId != *workerId) || (taskId && it->taskId != *taskId))
            continue;
        appendStable(m_entries, m_eventRows, cursor, it->sequence,
                     [&] { return m_rows.event(*it); });
    }
    m_events.sync(m_entries);
    // The rows just shown become the cache for the next rebuild, and the old cache becomes the
    // buffer to clear. Entries hidden by the present filter are not cached and are made again when
    // they return.
    std::swap(m_entries, m_eventRows);
    m_entries.clear();
}

void DocksViewModel::showLog()
{
    const QList<LogLine> lines = m_feed.snapshot();
    const qsizetype shown = std::min(lines.size(), kLogLimit);
    size_t cursor = 0;
    for (qsizetype i = 0; i < shown; ++i) {
        // The feed's newest line is last. Of 1200 lines, indexes 1199 down to 200 are taken.
        const LogLine& line = lines[lines.size() - 1 - i];
        appendStable(m_entries, m_logRows, cursor, line.sequence,
                     [&] { return m_rows.log(line); });
    }
    // Same exchange as in showEvents(): these rows are the ones appendStable() looks up next time.
    m_log.sync(m_entries);
    std::swap(m_entries, m_logRows);
    m_entries.clear();
}

void DocksViewModel::showChart(std::optional<ChartTarget> target)
{
    if (!target) {
        // Forgotten as well as hidden, so that choosing the same worker again builds its chart
        // anew.
        m_chartTarget.reset();
        setChart(std::nullopt);
        setChartTitle(QString());
        return;
    }
    const QDateTime now = m_clock.utcNow();
    const bool same = m_chartTarget && *m_chartTarget == *target;
    // A stored worker's chart is built once per selection; a live one is built again when a second
    // has passed.
    if (same && (!target->isLive || m_chartBuiltAt.msecsTo(now) < kLiveChartMs))
        return;
    const bool loading = m_chartLoading && *m_chartLoading == *target;
    if (same && loading)
        return; // its books are on the way
    if (!same)
        setChart(std::nullopt); // no other worker's chart under this title
    m_chartTarget = target;
    setChartTitle(target->title);
    // Reached when a target was dropped and chosen again during its load. The load under way then
    // fills the chart, as m_chartTarget matches it again.
    if (loading)
        return;
    // The second is counted from the start of the load, not from its result.
    m_chartBuiltAt = now;
    // Set before the call for the same reason as m_historyLoading: the load may end at once and
    // clear it.
    m_chartLoading = target;
    detach(loadChart(std::move(*target)), u"Loading the chart"_s, m_logger);
}

QCoro::Task<void> DocksViewModel::loadChart(ChartTarget target)
{
    const QPointer<DocksViewModel> alive(this);
    QList<StoredBook> books;
    try {
        QCoro::Task<QList<StoredBook>> load =
            m_automation.loadPricesAsync(target.stockMarketId, target.runnerId);
        books = co_await std::move(load);
    } catch (...) {
        // Another worker's load may have taken over m_chartLoading during the wait; its entry must
        // stay.
        if (alive && alive->m_chartLoading && *alive->m_chartLoading == target) {
            alive->m_chartLoading.reset();
            // Not built: the next rebuild asks again, a stored worker's chart too.
            if (alive->m_chartTarget && *alive->m_chartTarget == target)
                alive->m_chartTarget.reset();
        }
        throw;
    }
    if (!alive)
        co_return;
    // Cleared just for its own target, as in the failure case above.
    if (m_chartLoading && *m_chartLoading == target)
        m_chartLoading.reset();
    // A result for a worker no longer charted is dropped.
    if (m_disposed || !m_chartTarget || !(*m_chartTarget == target))
        co_return;
    // Journal and clock are read after the wait, so the markers and the end of a live line are as
    // recent as the chart itself.
    const std::vector<EngineJournalEntry> journal = m_automation.journal().snapshot();
    setChart(ChartBuilder::build(books, journal, target, m_clock.utcNow().toSecsSinceEpoch(),
                                 m_rows));
}

// ---- selection and commands

void DocksViewModel::select(const TableKey& key)
{
    // A key without a row leaves the selection as it is. Callers therefore refresh first, so that
    // the new row is in the table.
    const QList<TableRow>& rows = m_tasks.rows().rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].key == key) {
            m_tasks.setSelectedRow(int(i));
            return;
        }
    }
}

// Null and settings of another type are refused, as the cast gives null for both. The price must
// be above 1, so 1 itself fails and 1.01 passes; the size must be above zero.
bool DocksViewModel::isValid(const EngineTaskSetting* setting)
{
    const auto* limit = dynamic_cast<const LimitTaskSetting*>(setting);
    return limit && hasText(limit->marketId) && hasText(limit->runnerId) &&
           limit->price > Decimal(1) && limit->size.sign() > 0;
}

QCoro::Task<void> DocksViewModel::newTask()
{
    setMessage(QString());
    const std::optional<LadderPick> pick = m_ladderPick ? m_ladderPick() : std::nullopt;
    if (!pick || !pick->market || !pick->runner) {
        setMessage(m_loc.t(u"Bot_NoLadder"_s));
        m_logger.info(u"[Bot] New task: no ladder is open");
        co_return;
    }
    // Both refer into objects held through `pick`, which lives as long as this coroutine.
    const StockMarket& market = *pick->market;
    const StockRunner& runner = *pick->runner;
    auto setting = std::make_shared<LimitTaskSetting>();
    setting->name = titleOf(market.eventName.isEmpty() ? market.name : market.eventName,
                            runner.title.isEmpty() ? runner.id : runner.title);
    setting->marketId = market.id;
    setting->runnerId = runner.id;
    setting->side = StockSide::Back;
    // A ladder without a back price still gives a draft. Its price then has to be filled in, since
    // isValid() asks for more than 1.
    setting->price = runner.book.bestBack().value_or(Decimal());

    const QPointer<DocksViewModel> alive(this);
    QCoro::Task<std::optional<TaskDraft>> create = m_automation.createDraftAsync(setting);
    const std::optional<TaskDraft> draft = co_await std::move(create);
    if (!alive || m_disposed)
        co_return;
    // No draft in the answer is reported as the engine being off.
    if (!draft) {
        setMessage(m_loc.t(u"Bot_EngineOff"_s));
        co_return;
    }
    // The rebuild adds the draft's row; without it select() would find nothing.
    refresh();
    select(TableKey::draft(draft->id));
}

QCoro::Task<void> DocksViewModel::startDraft()
{
    if (!m_selectedDraft)
        co_return;
    // A copy, because rebuilds go on during the wait and may replace or clear m_selectedDraft.
    const TaskDraft draft = *m_selectedDraft;
    setMessage(QString());
    if (!isValid(draft.setting.get())) {
        setMessage(m_loc.t(u"Bot_DraftInvalid"_s));
        m_logger.info(u"[Bot] Draft {0} not started: invalid settings", draft.id);
        co_return;
    }
    // Disables the start command until the answer is in, so the draft cannot be started twice by a
    // second click.
    setIsStarting(true);
    const QPointer<DocksViewModel> alive(this);
    std::optional<TaskSnapshot> task;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<TaskSnapshot>> start = m_automation.startDraftAsync(draft);
        task = co_await std::move(start);
    } catch (...) {
        // Kept instead of passed on at once: the message, the tables and m_isStarting must be put
        // right first.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (!m_disposed) {
        if (task) {
            // Its row is never taken for a stored one, and its stored row is read again.
            const auto at =
                std::lower_bound(m_runningTaskIds.begin(), m_runningTaskIds.end(), task->id);
            // If the task ends before a rebuild has seen it run, trackFinished() finds it missing
            // from the snapshot and still reports it. The insert keeps the ids sorted and free of
            // duplicates.
            if (at == m_runningTaskIds.end() || *at != task->id)
                m_runningTaskIds.insert(at, task->id);
            m_reloadHistory = true;
            refresh();
            select(TableKey(task->id));
        } else {
            // An exception and an answer without a task both end here.
            setMessage(m_loc.t(u"Bot_StartFailed"_s));
            refresh();
        }
    }
    // Done last on both outcomes, and on a disposed model too, so the flag does not stay set after
    // a failure.
    setIsStarting(false);
    if (failure)
        std::rethrow_exception(failure);
}

void DocksViewModel::deleteDraft()
{
    if (!m_selectedDraft)
        return;
    m_automation.deleteDraft(*m_selectedDraft);
    setMessage(QString());
    // Without the draft in the new list, the rebuild also clears m_selectedDraft and disables the
    // draft commands.
    refresh();
}

QCoro::Task<void> DocksViewModel::copyToDraft()
{
    // Empty while a worker is selected, even though its task is selected too.
    if (!m_selectedSetting)
        co_return;
    const QPointer<DocksViewModel> alive(this);
    QCoro::Task<std::optional<TaskDraft>> copy = m_automation.copyToDraftAsync(m_selectedSetting);
    const std::optional<TaskDraft> draft = co_await std::move(copy);
    // Without a draft in the answer, the message and the selection stay as they were.
    if (!alive || m_disposed || !draft)
        co_return;
    setMessage(QString());
    refresh();
    select(TableKey::draft(draft->id));
}

// ---- properties

void DocksViewModel::setSummary(const QString& value)
{
    // As in the setters below, the signal is raised for a real change alone, so rebuild() can set
    // all values each time without stirring the view.
    if (setIfChanged(m_summary, value))
        Q_EMIT summaryChanged();
}

void DocksViewModel::setEngineState(const QString& value)
{
    if (setIfChanged(m_engineState, value))
        Q_EMIT engineStateChanged();
}

void DocksViewModel::setMessage(const QString& value)
{
    if (setIfChanged(m_message, value))
        Q_EMIT messageChanged();
}

void DocksViewModel::setChart(std::optional<ChartData> value)
{
    if (setIfChanged(m_chart, std::move(value)))
        Q_EMIT chartChanged();
}

void DocksViewModel::setChartTitle(const QString& value)
{
    if (setIfChanged(m_chartTitle, value))
        Q_EMIT chartTitleChanged();
}

void DocksViewModel::setSettingsReadOnly(bool value)
{
    if (setIfChanged(m_settingsReadOnly, value))
        Q_EMIT settingsReadOnlyChanged();
}

void DocksViewModel::setShowsSettings(bool value)
{
    if (setIfChanged(m_showsSettings, value))
        Q_EMIT showsSettingsChanged();
}

void DocksViewModel::setIsDraftSelected(bool value)
{
    if (!setIfChanged(m_isDraftSelected, value))
        return;
    // Commands are refreshed before the signal, so its listeners find them in their new state.
    // Deleting depends on this flag alone, starting on two more.
    m_startDraftCommand.refresh();
    m_deleteDraftCommand.refresh();
    Q_EMIT isDraftSelectedChanged();
}

void DocksViewModel::setIsTaskSelected(bool value)
{
    if (!setIfChanged(m_isTaskSelected, value))
        return;
    m_copyToDraftCommand.refresh();
    Q_EMIT isTaskSelectedChanged();
}

void DocksViewModel::setIsEngineRunning(bool value)
{
    if (!setIfChanged(m_isEngineRunning, value))
        return;
    // The delete command is left out: its condition does not ask for the engine.
    m_newTaskCommand.refresh();
    m_startDraftCommand.refresh();
    m_copyToDraftCommand.refresh();
    Q_EMIT isEngineRunningChanged();
}

void DocksViewModel::setIsStarting(bool value)
{
    if (!setIfChanged(m_isStarting, value))
        return;
    // Starting is the one command whose condition reads this flag.
    m_startDraftCommand.refresh();
    Q_EMIT isStartingChanged();
}

} // namespace vexlane
