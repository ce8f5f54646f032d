#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/docks/models/ChartTarget.h"
#include "app/docks/tables/DocksRows.h"
#include "app/docks/tables/TableModel.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "app/services/LadderPick.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "engine/storage/EngineHistoryRecords.h"
#include "engine/storage/TaskDraft.h"
#include "themes/chart/ChartData.h"

namespace vexlane {

class IAutomationService;
class LogFeed;
class Loc;
struct EngineSnapshot;
struct TaskSnapshot;
struct WorkerSnapshot;

/// The model behind the automation workspace: the six tables of its panels, what the user
/// selected and what that shows (setting, worker properties, chart), the window's status
/// texts and the commands that make, start, delete and copy task drafts.
///
/// It reads the engine only through the automation service, and never as things happen:
/// a change of the engine or the log only marks the model dirty, and a 250 ms tick rebuilds
/// everything when it is dirty, otherwise every fourth tick (once a second). Stored tasks
/// and price books are loaded off the rebuild: a rebuild works with what arrived last and
/// starts the next load when one is due. UI thread only; dispose() before the window goes.
class DocksViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the workspace window")
    /// Drafts, live tasks and stored tasks.
    Q_PROPERTY(vexlane::TableModel* tasks READ tasks CONSTANT)
    /// The workers of the selected task.
    Q_PROPERTY(vexlane::TableModel* workers READ workers CONSTANT)
    /// The property rows of the selected worker.
    Q_PROPERTY(vexlane::TableModel* properties READ properties CONSTANT)
    /// The orders of the selection, newest first.
    Q_PROPERTY(vexlane::TableModel* orders READ orders CONSTANT)
    /// The journal entries of the selection, newest first.
    Q_PROPERTY(vexlane::TableModel* events READ events CONSTANT)
    /// The program's log lines, newest first.
    Q_PROPERTY(vexlane::TableModel* log READ log CONSTANT)
    /// "n tasks · m workers" of the running engine; empty while none runs.
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    /// Whether the engine runs, as a text.
    Q_PROPERTY(QString engineState READ engineState NOTIFY engineStateChanged)
    /// The last hint, failure or finished task for the user.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    /// The chart of the charted worker; an empty chart while there is none.
    Q_PROPERTY(vexlane::ChartData chart READ chartOrEmpty NOTIFY chartChanged)
    /// The title line above the chart.
    Q_PROPERTY(QString chartTitle READ chartTitle NOTIFY chartTitleChanged)
    /// False only while a draft is selected: only drafts are edited.
    Q_PROPERTY(bool settingsReadOnly READ settingsReadOnly NOTIFY settingsReadOnlyChanged)
    /// Whether a setting is shown (selectedSetting() is set).
    Q_PROPERTY(bool showsSettings READ showsSettings NOTIFY showsSettingsChanged)
    /// A draft row is selected.
    Q_PROPERTY(bool isDraftSelected READ isDraftSelected NOTIFY isDraftSelectedChanged)
    /// A live or stored task with a setting is selected.
    Q_PROPERTY(bool isTaskSelected READ isTaskSelected NOTIFY isTaskSelectedChanged)
    /// The automation service runs an engine.
    Q_PROPERTY(bool isEngineRunning READ isEngineRunning NOTIFY isEngineRunningChanged)
    /// A draft start is in flight.
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)
    /// Makes a draft from the ladder's pick; while the engine runs.
    Q_PROPERTY(vexlane::AsyncCommand* newTaskCommand READ newTaskCommand CONSTANT)
    /// Starts the selected draft; while the engine runs and no start is in flight.
    Q_PROPERTY(vexlane::AsyncCommand* startDraftCommand READ startDraftCommand CONSTANT)
    /// Deletes the selected draft.
    Q_PROPERTY(vexlane::RelayCommand* deleteDraftCommand READ deleteDraftCommand CONSTANT)
    /// Copies the selected task's setting into a new draft; while the engine runs.
    Q_PROPERTY(vexlane::AsyncCommand* copyToDraftCommand READ copyToDraftCommand CONSTANT)

public:
    /// What the application shows in the ladder windows: the market and runner of a new
    /// task (the window manager's pick function).
    using LadderPickFn = std::function<std::optional<LadderPick>()>;

    /// Where texts, log lines and times come from; null members take the program's shared
    /// ones (tests give their own).
    struct Sources {
        Loc* loc = nullptr;
        LogFeed* feed = nullptr;
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    /// Subscribes to the service, the log feed and the language, starts the tick on `clock`
    /// and rebuilds once, so the tables are filled before a window shows them.
    DocksViewModel(IAutomationService& automation, LadderPickFn ladderPick,
                   Clock& clock = Clock::system(), QObject* parent = nullptr);
    DocksViewModel(IAutomationService& automation, LadderPickFn ladderPick, Clock& clock,
                   Sources sources, QObject* parent = nullptr);
    ~DocksViewModel() override;

    TableModel* tasks() { return &m_tasks; }
    TableModel* workers() { return &m_workers; }
    TableModel* properties() { return &m_properties; }
    TableModel* orders() { return &m_orders; }
    TableModel* events() { return &m_events; }
    TableModel* log() { return &m_log; }

    const QString& summary() const { return m_summary; }
    const QString& engineState() const { return m_engineState; }
    const QString& message() const { return m_message; }
    /// None while nothing is charted.
    const std::optional<ChartData>& chart() const { return m_chart; }
    ChartData chartOrEmpty() const { return m_chart.value_or(ChartData()); }
    const QString& chartTitle() const { return m_chartTitle; }
    /// The setting the properties panel shows: the selected draft's own object, else a
    /// copy of the selected task's. The same object stays while the selection and its
    /// values stay, so the sheet is not rebuilt on every refresh.
    const std::shared_ptr<const EngineTaskSetting>& selectedSetting() const
    {
        return m_selectedSetting;
    }
    bool settingsReadOnly() const { return m_settingsReadOnly; }
    bool showsSettings() const { return m_showsSettings; }
    bool isDraftSelected() const { return m_isDraftSelected; }
    bool isTaskSelected() const { return m_isTaskSelected; }
    bool isEngineRunning() const { return m_isEngineRunning; }
    bool isStarting() const { return m_isStarting; }

    AsyncCommand* newTaskCommand() { return &m_newTaskCommand; }
    AsyncCommand* startDraftCommand() { return &m_startDraftCommand; }
    RelayCommand* deleteDraftCommand() { return &m_deleteDraftCommand; }
    AsyncCommand* copyToDraftCommand() { return &m_copyToDraftCommand; }

    /// The draft of the selected Tasks row, whose setting the properties panel edits.
    const std::optional<TaskDraft>& selectedDraft() const { return m_selectedDraft; }
    /// The service the properties panel saves an edited draft through.
    IAutomationService& automation() const { return m_automation; }

    /// Stops the tick and drops every subscription; pending loads are ignored when they
    /// arrive. The model is not used afterwards.
    void dispose();
    /// Rebuilds now; during a rebuild only marks the model dirty for the next tick.
    Q_INVOKABLE void refresh();
    /// Selects the first Tasks row with `key`; no such row changes nothing.
    void select(const TableKey& key);
    /// Whether a draft with `setting` may start: a limit setting with market and runner ids,
    /// a price above 1 and a size above 0.
    static bool isValid(const EngineTaskSetting* setting);

    /// A new draft from the ladder's pick (back at its best back price, no size yet).
    QCoro::Task<void> newTask();
    /// Starts the selected draft when its setting is valid.
    QCoro::Task<void> startDraft();
    /// Deletes the selected draft.
    void deleteDraft();
    /// A new draft with a copy of the selected setting, then selected.
    QCoro::Task<void> copyToDraft();

Q_SIGNALS:
    void summaryChanged();
    void engineStateChanged();
    void messageChanged();
    void chartChanged();
    void chartTitleChanged();
    void selectedSettingChanged();
    void settingsReadOnlyChanged();
    void showsSettingsChanged();
    void isDraftSelectedChanged();
    void isTaskSelectedChanged();
    void isEngineRunningChanged();
    void isStartingChanged();

private:
    struct Selection;

    void onTick();
    void armTick();
    void onLanguageChanged();
    void rebuild();
    void trackFinished(const EngineSnapshot& snapshot, const std::vector<const TaskSnapshot*>& live);
    void showOrders(const Selection& selection, const std::vector<const TaskSnapshot*>& live,
                    const std::vector<const TaskHistory*>& stored);
    void showEvents(const Selection& selection);
    void showLog();
    void showChart(std::optional<ChartTarget> target);
    void startHistoryLoad();
    QCoro::Task<void> loadHistory();
    QCoro::Task<void> loadChart(ChartTarget target);
    void syncTable(TableModel& table);
    void keepSetting(const std::optional<TableKey>& key,
                     std::shared_ptr<const EngineTaskSetting> setting);

    void setSummary(const QString& value);
    void setEngineState(const QString& value);
    void setMessage(const QString& value);
    void setChart(std::optional<ChartData> value);
    void setChartTitle(const QString& value);
    void setSettingsReadOnly(bool value);
    void setShowsSettings(bool value);
    void setIsDraftSelected(bool value);
    void setIsTaskSelected(bool value);
    void setIsEngineRunning(bool value);
    void setIsStarting(bool value);

    IAutomationService& m_automation;
    LadderPickFn m_ladderPick;
    Clock& m_clock;
    Loc& m_loc;
    LogFeed& m_feed;
    DocksRows m_rows;
    Logger m_logger;

    TableModel m_tasks;
    TableModel m_workers;
    TableModel m_properties;
    TableModel m_orders;
    TableModel m_events;
    TableModel m_log;

    QString m_summary;
    QString m_engineState;
    QString m_message;
    std::optional<ChartData> m_chart;
    QString m_chartTitle;
    std::shared_ptr<const EngineTaskSetting> m_selectedSetting;
    std::optional<TableKey> m_settingKey; // the Tasks row the shown setting belongs to
    bool m_settingsReadOnly = true;
    bool m_showsSettings = false;
    bool m_isDraftSelected = false;
    bool m_isTaskSelected = false;
    bool m_isEngineRunning = false;
    bool m_isStarting = false;

    AsyncCommand m_newTaskCommand;
    AsyncCommand m_startDraftCommand;
    RelayCommand m_deleteDraftCommand;
    AsyncCommand m_copyToDraftCommand;

    ClockTimer m_tick;
    std::vector<QMetaObject::Connection> m_connections;
    std::optional<TaskDraft> m_selectedDraft;
    QList<TaskHistory> m_storedTasks;
    std::vector<qint64> m_runningTaskIds;                   // ascending
    std::vector<std::pair<qint64, qint32>> m_pendingFinished; // in the order tasks left
    std::optional<ChartTarget> m_chartTarget;
    QDateTime m_chartBuiltAt;
    std::optional<ChartTarget> m_chartLoading; // the target of the chart load in flight
    quint64 m_lastGeneration = 0;
    quint64 m_lastFinishedTasks = 0;
    qint32 m_tickCount = 0;
    bool m_reloadHistory = true;
    bool m_historyLoading = false;
    bool m_dirty = true;
    bool m_refreshing = false;
    bool m_disposed = false;

    std::vector<TableEntry> m_entries; // reused by every sync of a rebuild
    // The rows the events and log tables show, newest first, kept for the next rebuild.
    std::vector<TableEntry> m_eventRows;
    std::vector<TableEntry> m_logRows;
};

} // namespace vexlane
