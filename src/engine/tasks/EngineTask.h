#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "engine/EngineJson.h"
#include "engine/storage/StoredRecords.h"
#include "engine/tasks/EngineTaskContext.h"
#include "engine/tasks/EngineTaskEnums.h"
#include "engine/tasks/EngineTaskSetting.h"

namespace vexlane {

class EngineHost;
class EngineWorker;

/// One job the user gave the engine. It owns its workers (one per market, keyed by market
/// id), derives its final status from theirs, stores itself on every status change and
/// tells its host when it is done. Shared by the host, its workers and the workspace.
class EngineTask : public QObject, public std::enable_shared_from_this<EngineTask> {
    Q_OBJECT

public:
    ~EngineTask() override;

    /// The Tasks row id; 0 until first stored.
    qint64 id = 0;
    QString name;
    const EngineTaskContext& context() const { return m_context; }
    EngineTaskStatus status() const { return m_status; }
    EngineTaskStopReason stopReason() const { return m_stopReason; }
    bool isActive() const { return m_isActive; }
    QDateTime dateCreated;
    std::optional<QDateTime> closedAt;

    /// The task's workers by market id.
    OrderedMap<QString, std::shared_ptr<EngineWorker>>& workers() { return m_workers; }
    const OrderedMap<QString, std::shared_ptr<EngineWorker>>& workers() const { return m_workers; }
    /// Cancelled when the task becomes terminal or is halted; every worker links to it.
    CancellationToken cancelToken() const { return m_cancel.token(); }

    virtual EngineTaskType type() const = 0;
    /// The task's setting as JSON.
    virtual QString serializeSetting() const = 0;
    /// The setting the task was made from.
    virtual const EngineTaskSetting& baseSetting() const = 0;
    /// Starts the task's work; called once by the host after the task was stored and
    /// tracked. Failures reach the host's caller.
    virtual QCoro::Task<void> launchAsync(EngineHost& host, CancellationToken cancel) = 0;

    /// The only way the status changes: nothing when it equals the current status or the
    /// current one is terminal. A terminal status closes the task, cancels its workers and
    /// raises `finished`.
    void setStatus(EngineTaskStatus status, EngineTaskStopReason reason);
    /// Derives the final status from the workers once all of them are done, those that
    /// finished before a restart included.
    void settle();
    /// Stops the workers without a status change (engine stop).
    void halt();
    /// Writes the task's row; a failure is logged.
    void saveState();
    /// Takes the stored status, reason, dates and name without a save, log or event.
    void restoreFrom(const StoredTask& row);
    /// The statuses of the task's workers that had finished before a restart (they are not
    /// restored); `settle` counts them with the live ones.
    void restoreFinishedWorkers(QList<EngineWorkerStatus> statuses)
    {
        m_finishedBefore = std::move(statuses);
    }

    /// Called by a worker once its finishing work is done.
    void notifyWorkerFinished(EngineWorker& worker) { Q_EMIT workerFinished(&worker); }

Q_SIGNALS:
    /// A worker's finishing work is done.
    void workerFinished(vexlane::EngineWorker* worker);
    /// Raised once, when the task becomes terminal.
    void finished(vexlane::EngineTask* task);

protected:
    explicit EngineTask(EngineTaskContext context);

private:
    EngineTaskContext m_context;
    EngineTaskStatus m_status = EngineTaskStatus::Active;
    EngineTaskStopReason m_stopReason = EngineTaskStopReason::None;
    bool m_isActive = true;
    OrderedMap<QString, std::shared_ptr<EngineWorker>> m_workers;
    QList<EngineWorkerStatus> m_finishedBefore;
    CancellationSource m_cancel;
};

/// A task over a typed setting, given at construction and never replaced.
template <typename TSetting> class EngineTaskOf : public EngineTask {
public:
    const TSetting& setting() const { return m_setting; }
    const EngineTaskSetting& baseSetting() const override { return m_setting; }
    QString serializeSetting() const override { return EngineJson::write(m_setting); }

protected:
    EngineTaskOf(EngineTaskContext context, TSetting setting)
        : EngineTask(std::move(context)), m_setting(std::move(setting))
    {
        name = m_setting.name.value_or(QString());
    }

private:
    TSetting m_setting;
};

} // namespace vexlane
