#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QStringList>

#include "base/Logger.h"
#include "base/async/Clock.h"
#include "base/async/OneShot.h"
#include "common/TestSupport.h"
#include "engine/Currency.h"
#include "engine/EngineHost.h"
#include "engine/catalog/EngineCatalog.h"
#include "engine/executors/EngineExecutorFactory.h"
#include "engine/journal/IEngineJournal.h"
#include "engine/journal/IEngineNotifier.h"
#include "engine/runtime/EngineActivity.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/tasks/LimitTask.h"
#include "engine/workers/EngineWorkerOf.h"
#include "engine/kit/MemoryEngineStore.h"
#include "fakes/FakeStock.h"

namespace vexlane::test {

/// A price level of `size` at `price` on `runner`'s `side`.
inline StockPriceLevel level(const QString& runner, int side, const char* price, const char* size)
{
    return StockPriceLevel{runner, side, dec(price), dec(size)};
}

/// What the probe workers of a test do.
struct ProbeScript {
    /// initAsync throws this text when set.
    std::optional<QString> initError;
    /// A step throws this text while set.
    std::optional<QString> processError;
    /// While set, a step waits for it after counting itself.
    std::shared_ptr<OneShot<void>> stepGate;
    /// Process steps run by every probe, including denied ones.
    int steps = 0;
};

/// A worker that runs no strategy: it becomes ready at initialisation and counts its
/// process steps, as its script says.
class ProbeWorker final : public EngineWorkerOf<LimitTask, EngineRunnerScope, LimitWorkerSetting> {
public:
    ProbeWorker(LimitTask& task, EngineRunnerScope scope, EngineWorkerContext context,
                std::shared_ptr<ProbeScript> script)
        : EngineWorkerOf(task, std::move(scope), std::move(context)), m_script(std::move(script))
    {
    }

    using EngineWorker::setReady;

    QCoro::Task<void> initAsync(CancellationToken) override;
    QCoro::Task<void> processAsync(CancellationToken cancel) override;

private:
    std::shared_ptr<ProbeScript> m_script;
};

/// Remembers what the journal was told, as text lines "worker <id> <status>",
/// "market <id> <status>", "executor <id> <status>", "order <id> <bet id> <status>" and
/// "reconciled <id> <bet id>" and "reopened <executor id> <size taken back>".
class RecordingJournal final : public IEngineJournal {
public:
    void recordWorker(const EngineWorker& worker, EngineWorkerStatus status) override;
    void recordMarket(const EngineWorker& worker, EngineMarketStatus status) override;
    void recordExecutor(const EngineExecutor& executor, EngineExecutorStatus status) override;
    void recordOrder(const EngineExecutor& executor, const EngineOrder& order,
                     EngineOrderStatus status) override;
    void recordReconciled(const EngineExecutor& executor, const EngineOrder& order) override;
    void recordReopened(const EngineExecutor& executor, const Decimal& takenBack) override;
    /// The lines that begin with `prefix` ("order ", "executor "...).
    QStringList linesOf(const QString& prefix) const;
    QStringList lines;
    /// Called with each line once it is kept, while the engine records it.
    std::function<void(const QString& line)> heard;

private:
    void add(const QString& line);
};

/// Remembers what the notifier was told, as text lines "placed <bet id>" and
/// "rejected <error>".
class RecordingNotifier final : public IEngineNotifier {
public:
    void orderPlaced(const EngineExecutor& executor, const EngineOrder& order) override;
    void orderRejected(const EngineExecutor& executor, const EngineOrder& order,
                       const QString& error) override;
    QStringList lines;
};

/// Clock, activity, store, journal and exchange of one engine test, and the ways to build
/// a host, a task or a worker on them.
class EngineKit {
public:
    EngineKit();
    ~EngineKit();

    FakeClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    EngineActivity activity;
    EngineRuntime runtime{clock, activity};
    MemoryEngineStore store;
    RecordingJournal journal;
    RecordingNotifier notifier;
    /// Logged in as "fake-account".
    std::shared_ptr<fakes::FakeStock> stock = std::make_shared<StockAdapter<fakes::FakeStock>>();
    std::shared_ptr<ProbeScript> probe = std::make_shared<ProbeScript>();
    Logger logger{QStringLiteral("Engine")};

    /// Limit tasks run real limit workers instead of probes (set before `host()`).
    bool limitWorkers = false;

    /// The default catalogue, with probe workers for limit tasks unless `limitWorkers`.
    EngineCatalog catalog() const;
    /// A host on the kit (kept for the teardown).
    EngineHost& host();
    /// Disposes and drops the host, so that a next `host()` is a new one.
    void dropHost();

    EngineTaskContext taskContext() const;
    EngineWorkerContext workerContext() const;
    /// A limit setting on market "M1", runner "R1".
    static std::shared_ptr<LimitTaskSetting> setting(const QString& market = QStringLiteral("M1"),
                                                     const QString& runner = QStringLiteral("R1"));
    /// A limit task with the given id, not stored.
    std::shared_ptr<LimitTask> task(qint64 id);
    /// A probe worker of `task` on runner "R1" of `market`, with the given id, entered in
    /// the task's workers, not started.
    std::shared_ptr<ProbeWorker> worker(LimitTask& task, qint64 id,
                                        const QString& market = QStringLiteral("M1"));

    /// Adds an open market with runners of the given ids, titled "Runner <id>".
    StockMarketPtr addMarket(const QString& id, const QStringList& runnerIds);

    /// Runs the queued work of the event loop.
    static void settle() { FakeClock::settle(); }

private:
    std::unique_ptr<EngineHost> m_host;
    std::vector<std::shared_ptr<EngineTask>> m_tasks;
    std::vector<std::weak_ptr<EngineWorker>> m_workers;
};

} // namespace vexlane::test
