#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include <QObject>

#include "engine/journal/EngineJournalEntry.h"
#include "engine/journal/IEngineJournal.h"

namespace vexlane {

class Clock;

/// The newest engine events in memory, for the workspace: at most kCapacity entries, oldest
/// first, each numbered when it enters. Numbers keep growing across resets. Safe to call
/// from any thread; `recorded` is emitted on the thread that changed the journal, after its
/// lock is released, so a receiver may take a snapshot at once.
class AppEngineJournal final : public QObject, public IEngineJournal {
    Q_OBJECT

public:
    static constexpr qsizetype kCapacity = 2000;

    /// Entries are stamped with `clock`'s time (the system clock without one).
    explicit AppEngineJournal(QObject* parent = nullptr);
    explicit AppEngineJournal(const Clock& clock, QObject* parent = nullptr);

    void recordWorker(const EngineWorker& worker, EngineWorkerStatus status) override;
    void recordMarket(const EngineWorker& worker, EngineMarketStatus status) override;
    void recordExecutor(const EngineExecutor& executor, EngineExecutorStatus status) override;
    void recordOrder(const EngineExecutor& executor, const EngineOrder& order,
                     EngineOrderStatus status) override;
    void recordReconciled(const EngineExecutor& executor, const EngineOrder& order) override;
    void recordReopened(const EngineExecutor& executor, const Decimal& takenBack) override;

    /// Every entry held, oldest first.
    std::vector<EngineJournalEntry> snapshot() const;
    /// Replaces the whole content by `entries`, in their order, numbered on from the last
    /// number given; `recorded` is emitted once.
    void reset(const std::vector<EngineJournalEntry>& entries);

Q_SIGNALS:
    /// The content changed (an add or a reset).
    void recorded();

private:
    void add(EngineJournalEntry entry);
    /// Appends a numbered copy and drops the oldest beyond the capacity; gate held.
    void append(EngineJournalEntry entry);
    /// An entry of `kind` stamped now, for `worker`'s task and id (0 without a worker).
    EngineJournalEntry entryOf(EngineJournalKind kind, const EngineWorker* worker) const;
    EngineJournalEntry orderEntry(EngineJournalKind kind, const EngineExecutor& executor,
                                  const EngineOrder& order, EngineOrderStatus status) const;

    const Clock& m_clock;
    mutable std::mutex m_gate;
    std::deque<EngineJournalEntry> m_entries;
    qint64 m_lastSequence = 0;
};

} // namespace vexlane
