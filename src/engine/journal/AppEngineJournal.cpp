/*
 * Turns engine events into entries of a bounded in-memory list. Each record method builds its
 * entry from the live worker, executor or order before any lock is taken, then hands it to `add`,
 * which locks, lets `append` number and trim, and signals once the lock is gone. `reset` goes
 * through the same `append`, so restored entries take fresh numbers from the same counter.
 */
#include "engine/journal/AppEngineJournal.h"

#include "base/async/Clock.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/orders/EngineOrder.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

namespace {

template <typename E> QString nameOf(E value)
{
    return enumNames(value).toString(value);
}

// `None` becomes an absent reason instead of the text of its name, so a reader can test for
// presence alone.
template <typename E> std::optional<QString> reasonOf(E reason)
{
    if (reason == E::None)
        return std::nullopt;
    return nameOf(reason);
}

// Blank text counts as no error, but text that passes the test is kept untrimmed: "  " gives none,
// " x " stays " x ".
std::optional<QString> errorOf(const std::optional<QString>& error)
{
    if (!error || error->trimmed().isEmpty())
        return std::nullopt;
    return *error;
}

} // namespace

AppEngineJournal::AppEngineJournal(QObject* parent) : AppEngineJournal(Clock::system(), parent) {}

AppEngineJournal::AppEngineJournal(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock)
{
}

void AppEngineJournal::recordWorker(const EngineWorker& worker, EngineWorkerStatus status)
{
    EngineJournalEntry e = entryOf(EngineJournalKind::Worker, &worker);
    e.status = nameOf(status);
    // The reason is read from the worker at this moment while the status arrives as an argument,
    // so the reason has to be in place before the event is recorded.
    e.reason = reasonOf(worker.reason());
    add(std::move(e));
}

void AppEngineJournal::recordMarket(const EngineWorker& worker, EngineMarketStatus status)
{
    EngineJournalEntry e = entryOf(EngineJournalKind::Market, &worker);
    e.status = nameOf(status);
    add(std::move(e));
}

void AppEngineJournal::recordExecutor(const EngineExecutor& executor, EngineExecutorStatus status)
{
    // The pointer from `worker()` need only last for this expression, because `entryOf` copies the
    // ids and keeps no pointer.
    EngineJournalEntry e = entryOf(EngineJournalKind::Executor, executor.worker().get());
    e.status = nameOf(status);
    e.reason = reasonOf(executor.reason());
    e.role = executor.role();
    add(std::move(e));
}

void AppEngineJournal::recordOrder(const EngineExecutor& executor, const EngineOrder& order,
                                   EngineOrderStatus status)
{
    add(orderEntry(EngineJournalKind::Order, executor, order, status));
}

void AppEngineJournal::recordReconciled(const EngineExecutor& executor, const EngineOrder& order)
{
    add(orderEntry(EngineJournalKind::Reconciled, executor, order, order.status));
}

void AppEngineJournal::recordReopened(const EngineExecutor& executor, const Decimal& takenBack)
{
    EngineJournalEntry e = entryOf(EngineJournalKind::Executor, executor.worker().get());
    // No status is passed for a reopen, so the executor must already be in its new state when this
    // is called.
    e.status = nameOf(executor.status());
    e.role = executor.role();
    e.matched = executor.fill().totals().sizeMatched;
    e.takenBack = takenBack;
    add(std::move(e));
}

EngineJournalEntry AppEngineJournal::entryOf(EngineJournalKind kind,
                                             const EngineWorker* worker) const
{
    EngineJournalEntry e;
    e.time = m_clock.utcNow().toUTC();
    if (worker) {
        e.taskId = worker->taskId();
        e.workerId = worker->id;
    }
    e.kind = kind;
    return e;
}

EngineJournalEntry AppEngineJournal::orderEntry(EngineJournalKind kind,
                                                const EngineExecutor& executor,
                                                const EngineOrder& order,
                                                EngineOrderStatus status) const
{
    EngineJournalEntry e = entryOf(kind, executor.worker().get());
    e.status = nameOf(status);
    e.role = executor.role();
    e.side = executor.side;
    e.price = order.price;
    e.size = order.size;
    // This is the total over the executor's fills, not the share of this one order.
    e.matched = executor.fill().totals().sizeMatched;
    e.error = errorOf(order.error);
    return e;
}

std::vector<EngineJournalEntry> AppEngineJournal::snapshot() const
{
    std::lock_guard lock(m_gate);
    return {m_entries.begin(), m_entries.end()};
}

void AppEngineJournal::reset(const std::vector<EngineJournalEntry>& entries)
{
    {
        // One lock spans the clearing and the refill, so a concurrent snapshot sees the old
        // content or the new, never a half-filled list. Given 2,500 entries, only the last 2,000
        // stay, yet the counter still advances by 2,500.
        std::lock_guard lock(m_gate);
        m_entries.clear();
        for (const auto& entry : entries)
            append(entry);
    }
    Q_EMIT recorded();
}

void AppEngineJournal::add(EngineJournalEntry entry)
{
    {
        std::lock_guard lock(m_gate);
        append(std::move(entry));
    }
    // Must stay outside the block above: `m_gate` is not recursive, and a directly connected
    // receiver that calls `snapshot` would lock it again on this thread.
    Q_EMIT recorded();
}

void AppEngineJournal::append(EngineJournalEntry entry)
{
    // Overwrites whatever number the entry brought along, which keeps numbers strictly rising in
    // list order.
    entry.sequence = ++m_lastSequence;
    m_entries.push_back(std::move(entry));
    while (std::ssize(m_entries) > kCapacity)
        m_entries.pop_front();
}

} // namespace vexlane
