/*
 * Opens the single worker of a limit task from its setting. The launch reads the market, looks up
 * the runner, fills a scope from both and hands it to the host, each step needing the result of
 * the one before. A missing piece ends the task through setStatus, while an exception from an
 * awaited call leaves the coroutine for its caller.
 */
#include "engine/tasks/LimitTask.h"

#include <QPointer>

#include "engine/EngineDateTime.h"
#include "engine/EngineHost.h"
#include "engine/workers/EngineRunnerScope.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

LimitTask::LimitTask(EngineTaskContext context, LimitTaskSetting setting)
    : EngineTaskOf<LimitTaskSetting>(std::move(context), std::move(setting))
{
}

QCoro::Task<void> LimitTask::launchAsync(EngineHost& host, CancellationToken cancel)
{
    // The host holds the task for the whole launch.
    const std::shared_ptr<IStock> stock = context().stock;
    QCoro::Task<StockMarketPtr> read =
        stock->getMarketAsync(setting().marketId.value_or(QString()), cancel);
    const StockMarketPtr market = co_await std::move(read);
    if (!market) {
        setStatus(EngineTaskStatus::Failed, EngineTaskStopReason::Error);
        co_return;
    }
    // An absent runnerId skips the lookup and fails the task just as an unknown one does.
    const StockRunner* runner = setting().runnerId ? market->runner(*setting().runnerId) : nullptr;
    if (!runner) {
        setStatus(EngineTaskStatus::Failed, EngineTaskStopReason::Error);
        co_return;
    }
    EngineRunnerScope scope;
    scope.marketId = market->id;
    scope.eventId = market->eventId;
    scope.eventName = market->eventName;
    scope.startTime =
        market->startTime ? EngineDateTime::utc(*market->startTime) : EngineDateTime::zero();
    // An untitled runner is shown by its id, so the scope still has something to display.
    scope.runnerName = runner->title.isEmpty() ? runner->id : runner->title;
    scope.runnerId = runner->id;
    QCoro::Task<std::shared_ptr<EngineWorker>> open =
        host.openWorkerAsync(*this, market, scope, cancel);
    const std::shared_ptr<EngineWorker> worker = co_await std::move(open);
    if (!worker)
        setStatus(EngineTaskStatus::Failed, EngineTaskStopReason::Error);
}

} // namespace vexlane
