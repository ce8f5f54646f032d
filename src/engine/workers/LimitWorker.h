#pragma once

#include "engine/tasks/LimitTask.h"
#include "engine/workers/EngineRunnerScope.h"
#include "engine/workers/EngineWorkerOf.h"

namespace vexlane {

/// The worker of a limit task: places the task's one limit order through a single limit
/// executor in the role Enter and ends with it.
class LimitWorker final : public EngineWorkerOf<LimitTask, EngineRunnerScope, LimitWorkerSetting> {
public:
    LimitWorker(LimitTask& task, EngineRunnerScope scope, EngineWorkerContext context);

    /// Reads the market's price ladder once (a failure only warns) and becomes ready.
    QCoro::Task<void> initAsync(CancellationToken cancel) override;
    /// Registers the executor on the first allowed step, then follows its status.
    /// WARNING: places a real order (through the executor it starts).
    QCoro::Task<void> processAsync(CancellationToken cancel) override;

private:
    LimitTaskSetting m_taskSetting;
};

} // namespace vexlane
