/*
 * Builds engine objects for a test on one shared set of fakes and turns what the engine reports
 * into text lines. Probe workers read the script they share with the kit, so a test steers running
 * workers by changing that script's fields. Limit tasks and workers can be made directly, or a
 * host can be built on first use over the same store, journal and stock. Teardown stops all of
 * these and lets their pending coroutines run while the fakes they point to still exist.
 */
#include "engine/kit/EngineKit.h"

#include "base/Error.h"
#include "common/TestSupport.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/orders/EngineOrder.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane::test {

QCoro::Task<void> ProbeWorker::initAsync(CancellationToken)
{
    // The error is thrown before setReady, so a probe with a scripted init error is not marked
    // ready here.
    if (m_script->initError)
        throw IOException(*m_script->initError);
    setReady(true);
    co_return;
}

QCoro::Task<void> ProbeWorker::processAsync(CancellationToken cancel)
{
    // The step may stay suspended at the gate, so the coroutine holds its own reference to the
    // script and needs no member after the wait.
    const std::shared_ptr<ProbeScript> script = m_script;
    // Counting comes before the denial check and the gate, so a step that is denied or still
    // waiting is already in the count.
    ++script->steps;
    if (processingDenied())
        co_return;
    // The copied pointer keeps the gate alive for this wait even if the test clears or replaces
    // stepGate meanwhile.
    if (const std::shared_ptr<OneShot<void>> gate = script->stepGate) {
        QCoro::Task<void> wait = gate->wait(cancel);
        co_await std::move(wait);
    }
    // Read after the wait, so an error set while the step is held is thrown once the gate opens.
    if (script->processError)
        throw IOException(*script->processError);
}

void RecordingJournal::recordWorker(const EngineWorker& worker, EngineWorkerStatus status)
{
    add(QStringLiteral("worker %1 %2").arg(worker.id).arg(enumNames(status).toString(status)));
}

void RecordingJournal::recordMarket(const EngineWorker& worker, EngineMarketStatus status)
{
    add(QStringLiteral("market %1 %2").arg(worker.id).arg(enumNames(status).toString(status)));
}

void RecordingJournal::recordExecutor(const EngineExecutor& executor, EngineExecutorStatus status)
{
    add(QStringLiteral("executor %1 %2")
            .arg(executor.id())
            .arg(enumNames(status).toString(status)));
}

void RecordingJournal::recordOrder(const EngineExecutor&, const EngineOrder& order,
                                   EngineOrderStatus status)
{
    // The two-argument arg() fills both places in one pass, so text such as "%3" inside a bet id
    // is not taken for a place marker.
    add(QStringLiteral("order %1 %2 %3")
            .arg(order.id)
            .arg(order.betId(), enumNames(status).toString(status)));
}

void RecordingJournal::recordReconciled(const EngineExecutor&, const EngineOrder& order)
{
    add(QStringLiteral("reconciled %1 %2").arg(order.id).arg(order.betId()));
}

void RecordingJournal::recordReopened(const EngineExecutor& executor, const Decimal& takenBack)
{
    add(QStringLiteral("reopened %1 %2").arg(executor.id()).arg(takenBack.toString()));
}

void RecordingJournal::add(const QString& line)
{
    // The line is kept before the callback runs, so a listener that reads the list finds the new
    // line last.
    lines.append(line);
    if (heard)
        heard(line);
}

// The match is plain text: "order 1" also finds the lines of order 12, so end an id with a space
// to get only its own.
QStringList RecordingJournal::linesOf(const QString& prefix) const
{
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            found.append(line);
    return found;
}

void RecordingNotifier::orderPlaced(const EngineExecutor&, const EngineOrder& order)
{
    lines.append(QStringLiteral("placed ") + order.betId());
}

void RecordingNotifier::orderRejected(const EngineExecutor&, const EngineOrder&,
                                      const QString& error)
{
    lines.append(QStringLiteral("rejected ") + error);
}

EngineKit::EngineKit()
{
    await(stock->loginAsync(CancellationToken::none()));
}

StockMarketPtr EngineKit::addMarket(const QString& id, const QStringList& runnerIds)
{
    auto market = std::make_shared<StockMarket>();
    market->id = id;
    market->name = QStringLiteral("Market ") + id;
    market->eventId = QStringLiteral("E1");
    market->eventName = QStringLiteral("Event one");
    market->state = StockMarketState::Open;
    QList<StockRunnerPtr> runners;
    for (const QString& r : runnerIds)
        runners.append(std::make_shared<StockRunner>(r, QStringLiteral("Runner ") + r));
    market->setRunners(runners);
    stock->markets.insert(id, market);
    return market;
}

EngineKit::~EngineKit()
{
    dropHost();
    // The kit holds workers weakly, so those already gone are skipped here.
    for (const std::weak_ptr<EngineWorker>& w : m_workers)
        if (const std::shared_ptr<EngineWorker> worker = w.lock())
            worker->stop();
    for (const std::shared_ptr<EngineTask>& task : m_tasks)
        task->halt();
    // Opens what a test may have left held, so that suspended calls can resume in the settle
    // below, before the tasks are destroyed.
    stock->release(fakes::FakeCall::Market);
    if (probe->stepGate)
        probe->stepGate->trySetResult();
    settle();
    m_tasks.clear();
    // Runs what the destruction of the tasks may have queued, while store and journal are still
    // alive.
    settle();
}

EngineCatalog EngineKit::catalog() const
{
    EngineCatalog c = EngineCatalog::createDefault();
    if (limitWorkers)
        return c;
    // The factory captures the script, not the kit. Changes to the script's fields reach existing
    // probes, but pointing probe at another script affects only catalogues made afterwards.
    const std::shared_ptr<ProbeScript> script = probe;
    c.addWorker<LimitTask>([script](LimitTask& task, const EngineRunnerScope& scope,
                                    const EngineWorkerContext& context) {
        return std::make_shared<ProbeWorker>(task, scope, context, script);
    });
    return c;
}

EngineHost& EngineKit::host()
{
    if (!m_host)
        m_host =
            std::make_unique<EngineHost>(stock, StockType::Polymarket, store, journal, notifier,
                                         Currency::defaultCurrency(), logger, runtime, catalog());
    return *m_host;
}

void EngineKit::dropHost()
{
    if (!m_host)
        return;
    // A failed disposal is swallowed because the destructor also comes through here, and an
    // exception leaving it would end the process.
    try {
        await(m_host->disposeAsync());
    } catch (...) {
    }
    // Queued work runs before the host is destroyed, as it may still refer to it.
    settle();
    m_host.reset();
}

EngineTaskContext EngineKit::taskContext() const
{
    return EngineTaskContext{.stock = stock,
                             .stockType = StockType::Polymarket,
                             .account = QStringLiteral("fake-account"),
                             .store = const_cast<MemoryEngineStore*>(&store),
                             .logger = logger,
                             .runtime = runtime,
                             .activityOwner = nullptr};
}

// Each call makes a new executor factory and a new claims object, so workers built from separate
// calls do not share claims. The store, journal and notifier are bare pointers into the kit, which
// must outlive the context.
EngineWorkerContext EngineKit::workerContext() const
{
    auto* s = const_cast<MemoryEngineStore*>(&store);
    return EngineWorkerContext{.store = s,
                               .journal = const_cast<RecordingJournal*>(&journal),
                               .notifier = const_cast<RecordingNotifier*>(&notifier),
                               .executors = std::make_shared<EngineExecutorFactory>(*s),
                               .currency = Currency::defaultCurrency(),
                               .logger = logger,
                               .runtime = runtime,
                               .activityOwner = nullptr,
                               .claims = std::make_shared<EngineOrderClaims>()};
}

std::shared_ptr<LimitTaskSetting> EngineKit::setting(const QString& market, const QString& runner)
{
    auto s = std::make_shared<LimitTaskSetting>();
    s->name = QStringLiteral("Probe");
    s->marketId = market;
    s->runnerId = runner;
    s->side = StockSide::Back;
    s->price = dec("0.45");
    s->size = dec("10");
    return s;
}

// The id is only set on the object. Unless the test adds a matching row, a save of this task shows
// up in the store's taskSaves but changes no row.
std::shared_ptr<LimitTask> EngineKit::task(qint64 id)
{
    auto t = std::make_shared<LimitTask>(taskContext(), *setting());
    t->id = id;
    m_tasks.push_back(t);
    return t;
}

std::shared_ptr<ProbeWorker> EngineKit::worker(LimitTask& task, qint64 id, const QString& market)
{
    EngineRunnerScope scope;
    scope.marketId = market;
    scope.runnerId = QStringLiteral("R1");
    scope.runnerName = QStringLiteral("Runner R1");
    auto w = std::make_shared<ProbeWorker>(task, scope, workerContext(), probe);
    w->id = id;
    task.workers().insert(scope.marketId, w);
    m_workers.push_back(w);
    return w;
}

} // namespace vexlane::test
