#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QList>
#include <QString>

#include "engine/storage/SqliteDb.h"
#include "engine/storage/StoredRecords.h"

namespace vexlane {

class EngineStoreHold;

/// One row of the write-behind queue.
using WriteBehindRow = std::variant<StoredBook, StoredAction>;

/// What a write-behind batch could not store: the rows the database refused and the first
/// refusal's text.
struct WriteBehindLoss {
    int count = 0;
    QString firstError;
};

/// The store thread's side of the engine store: the connection and every statement. Used
/// only by the store thread; the values it writes are copies made for each job. Times
/// ("$now", "$updatedAt") are taken by the caller when it queues the job.
class EngineStoreBackend {
public:
    explicit EngineStoreBackend(std::function<void(int)> beforeBatchCommit);
    ~EngineStoreBackend();

    /// Creates the folder when missing, takes the file's lock ("<path>.lock", shared by the
    /// stores of this process), opens the file, sets WAL, synchronous NORMAL and foreign
    /// keys, and brings the schema to version 3. IOException, and nothing opened, when
    /// another live process holds the lock or it cannot be written; a lock whose process has
    /// ended on this machine is taken over.
    void open(const QString& path);
    /// Releases the statements, closes the connection and lets go of the lock.
    void close() noexcept;

    qint64 saveMarket(const StoredMarket& market, const QString& now);
    qint64 addTask(const StoredTask& task, const QString& now);
    void saveTask(const StoredTask& task, const QString& now);
    qint64 addWorker(const StoredWorker& worker, const QString& now);
    void saveWorker(const StoredWorker& worker, const QString& now);
    qint64 addExecutor(const StoredExecutor& executor, qint64 updatedAt);
    void saveExecutor(const StoredExecutor& executor, qint64 updatedAt);
    qint64 addOrder(const StoredOrder& order, qint64 updatedAt);
    void saveOrder(const StoredOrder& order, qint64 updatedAt);
    void addTrade(const StoredTrade& trade);

    QList<StoredTask> loadTasks(StockType stock, const QString& account, bool activeOnly,
                                qint32 limit);
    QList<StoredWorker> loadWorkers(qint64 taskId, bool activeOnly);
    QList<StoredUnsettledWorker> loadUnsettledWorkers(StockType stock, const QString& account);
    QList<StoredCompletedWorker> loadCompletedWorkers(StockType stock, const QString& account,
                                                      const QDateTime& since);
    QList<StoredExecutor> loadExecutors(qint64 workerId);
    QList<StoredOrder> loadOrders(qint64 executorId);

    qint64 addDraft(const StoredDraft& draft, const QString& now);
    void saveDraft(qint64 id, const QString& setting, const QString& now);
    void deleteDraft(qint64 id);
    QList<StoredDraft> loadDrafts(StockType stock, const QString& account);

    QList<StoredBook> loadBooks(qint64 marketRowId, const QString& runnerId, qint32 limit);
    QList<StoredAction> loadActions(StockType stock, const QString& account, qint32 limit);

    /// Writes `rows` in one transaction. When it fails, it is rolled back and the rows are
    /// written again one by one in a new transaction, leaving out those the database
    /// refuses. Never throws: what could not be stored is returned.
    WriteBehindLoss writeBatch(const std::vector<WriteBehindRow>& rows);

    SqliteDb& db() noexcept { return m_db; }

private:
    void insertRow(const WriteBehindRow& row);

    /// Held while the connection is open: one program writes the store at a time.
    std::unique_ptr<EngineStoreHold> m_hold;
    SqliteDb m_db;
    std::optional<SqliteStatement> m_insertBook;
    std::optional<SqliteStatement> m_insertAction;
    std::function<void(int)> m_beforeBatchCommit;
    std::string m_scratch;
    /// Text of each parameter of the two reused inserts, kept from row to row.
    std::vector<std::string> m_bookBuffers;
    std::vector<std::string> m_actionBuffers;
};

/// The stored text of a date-time: "2026-01-02T03:04:05.0000000Z".
QString storedDateText(const QDateTime& value);

} // namespace vexlane
