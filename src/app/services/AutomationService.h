#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "app/services/IAutomationService.h"
#include "base/Logger.h"
#include "base/async/AsyncMutex.h"
#include "base/async/Cancellation.h"
#include "engine/journal/LogEngineNotifier.h"

namespace vexlane {

class Clock;
class EngineActivity;
class EngineHost;
class SqliteEngineStore;

/// The program's automation service. It runs the engine for a logged-in Polymarket
/// account: each start stops the running engine first, opens the store of the database
/// file on the first start (kept until the service ends), refills the journal from the
/// newest stored actions, reads the account's drafts and builds a host that restores the
/// account's unfinished tasks. Starts and stops wait for each other. Engine lines go to
/// the "Engine" log, draft lines to the "Bot" log. Used on the event loop's thread.
class AutomationService final : public IAutomationService {
    Q_OBJECT

public:
    struct Options {
        /// Times the engine, the store's writes and the drafts; the system clock when
        /// null. A given clock must outlive the service.
        Clock* clock = nullptr;
    };

    /// The service on the engine database at `databasePath`; nothing is opened until the
    /// first start.
    explicit AutomationService(QString databasePath, QObject* parent = nullptr);
    AutomationService(QString databasePath, Options options, QObject* parent = nullptr);
    /// Writes what the store still holds and closes it. Stop the engine first: a host
    /// still running is dropped without its shutdown.
    ~AutomationService() override;

    const QString& databasePath() const { return m_databasePath; }
    /// The account the engine runs for; none while stopped.
    const std::optional<QString>& account() const { return m_account; }

    QList<TaskDraft> drafts() const override { return m_drafts; }
    AppEngineJournal& journal() override { return m_journal; }
    EngineSnapshot snapshot() const override;
    bool isRunning() const override { return m_host != nullptr; }

    QCoro::Task<std::optional<TaskDraft>>
    createDraftAsync(std::shared_ptr<EngineTaskSetting> setting) override;
    void saveDraft(const TaskDraft& draft) override;
    void deleteDraft(const TaskDraft& draft) override;
    QCoro::Task<std::optional<TaskSnapshot>> startDraftAsync(TaskDraft draft) override;
    QCoro::Task<std::optional<TaskDraft>>
    copyToDraftAsync(std::shared_ptr<const EngineTaskSetting> setting) override;
    QCoro::Task<QList<TaskHistory>> loadHistoryAsync(qint32 limit) override;
    QCoro::Task<QList<StoredBook>> loadPricesAsync(qint64 rowId, QString runnerId) override;

    QCoro::Task<void> startAsync(std::shared_ptr<IStock> stock, StockType kind) override;
    QCoro::Task<void> stopAsync() override;

private:
    /// Takes the running host away (and the account and drafts with it), shuts it down
    /// and writes what the store holds. The gate is held.
    QCoro::Task<void> stopCoreAsync();
    /// The start's work under the gate; failures reach startAsync.
    QCoro::Task<void> startCoreAsync(std::shared_ptr<IStock> stock, StockType kind);
    /// The account's drafts whose setting reads; a setting that does not read is logged.
    QList<TaskDraft> draftsOf(const QList<StoredDraft>& rows) const;
    static QCoro::Task<WorkerHistory> workerHistoryAsync(SqliteEngineStore* store,
                                                         StoredWorker worker);
    /// Writes what the store still holds and closes it (the program is ending).
    void closeStore();

    Logger m_engineLog;
    Logger m_botLog;
    QString m_databasePath;
    Clock& m_clock;
    /// Counts the engine's work when a clock was given; the host keeps its own otherwise.
    std::unique_ptr<EngineActivity> m_activity;
    AsyncMutex m_gate;
    AppEngineJournal m_journal;
    LogEngineNotifier m_notifier;
    /// Declared before the host: a host never outlives the store it writes to.
    std::unique_ptr<SqliteEngineStore> m_store;
    QList<TaskDraft> m_drafts;
    std::optional<QString> m_account;
    StockType m_stockType = StockType::Polymarket;
    /// Shared with a draft start in flight, which keeps it alive across a stop.
    std::shared_ptr<EngineHost> m_host;
    /// Cancelled when the running host is stopped: ends draft starts still in flight on it.
    CancellationSource m_hostCancel;
};

} // namespace vexlane
