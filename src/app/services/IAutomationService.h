#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "api/StockType.h"
#include "engine/EngineSnapshot.h"
#include "engine/journal/AppEngineJournal.h"
#include "engine/storage/EngineHistoryRecords.h"
#include "engine/storage/StoredRecords.h"
#include "engine/storage/TaskDraft.h"
#include "engine/tasks/EngineTaskSetting.h"
#include "stock/IStock.h"

namespace vexlane {

/// The door to the automation engine: the session starts it for the activated adapter and
/// stops it when the session closes; the workspace keeps the account's task drafts through
/// it, starts them as tasks, reads the history, the stored prices and the journal, and sees
/// the running engine only as snapshots. Used on the event loop's thread.
class IAutomationService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IAutomationService() override;

    /// A copy of the current account's drafts, in store order; empty while stopped. The
    /// setting objects are shared with the service: an edit in place is saved by saveDraft.
    virtual QList<TaskDraft> drafts() const = 0;
    /// The in-memory journal of the engine's newest events; kept across stops.
    virtual AppEngineJournal& journal() = 0;
    /// The running engine's tasks as values; no tasks and generation 0 while stopped.
    virtual EngineSnapshot snapshot() const = 0;
    /// Whether an engine runs.
    virtual bool isRunning() const = 0;

    /// Stores a new draft of `setting` (kept as the draft's own object) for the current
    /// account; none while no account is set. A null setting throws.
    virtual QCoro::Task<std::optional<TaskDraft>>
    createDraftAsync(std::shared_ptr<EngineTaskSetting> setting) = 0;
    /// Stores the draft's current setting; a failure is logged.
    virtual void saveDraft(const TaskDraft& draft) = 0;
    /// Deletes the draft.
    virtual void deleteDraft(const TaskDraft& draft) = 0;
    /// Starts the draft as a task on a copy of its setting: the task as it stood when the
    /// start returned, or none when no engine runs or the start failed. The draft is
    /// deleted unless the task came back Failed.
    virtual QCoro::Task<std::optional<TaskSnapshot>> startDraftAsync(TaskDraft draft) = 0;
    /// A new draft on a copy of `setting`; none while no account is set.
    virtual QCoro::Task<std::optional<TaskDraft>>
    copyToDraftAsync(std::shared_ptr<const EngineTaskSetting> setting) = 0;
    /// The newest `limit` tasks of the current account with their workers and orders,
    /// oldest first; empty while no account is set or when the store cannot be read.
    virtual QCoro::Task<QList<TaskHistory>> loadHistoryAsync(qint32 limit) = 0;
    /// The newest stored books of one outcome of a market row, in publishing order; empty
    /// for row id 0, an empty runner id, no store yet or a failed read.
    virtual QCoro::Task<QList<StoredBook>> loadPricesAsync(qint64 rowId, QString runnerId) = 0;

    /// Stops a running engine, then starts it for the adapter's account where the engine
    /// runs for that kind. The session does not wait for it.
    virtual QCoro::Task<void> startAsync(std::shared_ptr<IStock> stock, StockType kind) = 0;
    /// Stops the running engine; completes when it has stopped. Expected not to fail.
    virtual QCoro::Task<void> stopAsync() = 0;

Q_SIGNALS:
    /// The drafts, the running engine or the journal changed.
    void changed();
};

/// Runs no engine and keeps no drafts: the stand-in for tests that need none.
class NullAutomationService : public IAutomationService {
    Q_OBJECT

public:
    using IAutomationService::IAutomationService;

    QList<TaskDraft> drafts() const override { return {}; }
    AppEngineJournal& journal() override { return m_journal; }
    EngineSnapshot snapshot() const override { return {}; }
    bool isRunning() const override { return false; }
    QCoro::Task<std::optional<TaskDraft>>
        createDraftAsync(std::shared_ptr<EngineTaskSetting>) override;
    void saveDraft(const TaskDraft&) override {}
    void deleteDraft(const TaskDraft&) override {}
    QCoro::Task<std::optional<TaskSnapshot>> startDraftAsync(TaskDraft) override;
    QCoro::Task<std::optional<TaskDraft>>
        copyToDraftAsync(std::shared_ptr<const EngineTaskSetting>) override;
    QCoro::Task<QList<TaskHistory>> loadHistoryAsync(qint32) override;
    QCoro::Task<QList<StoredBook>> loadPricesAsync(qint64, QString) override;
    QCoro::Task<void> startAsync(std::shared_ptr<IStock>, StockType) override { co_return; }
    QCoro::Task<void> stopAsync() override { co_return; }

private:
    AppEngineJournal m_journal;
};

} // namespace vexlane
