#pragma once

#include "engine/tasks/EngineTask.h"
#include "engine/tasks/EngineTaskSetting.h"

namespace vexlane {

/// One limit order on one outcome of one market, placed and followed by one worker.
class LimitTask final : public EngineTaskOf<LimitTaskSetting> {
    Q_OBJECT

public:
    LimitTask(EngineTaskContext context, LimitTaskSetting setting);

    EngineTaskType type() const override { return EngineTaskType::Limit; }
    /// Reads the market, finds the runner and opens the task's worker through the host;
    /// a missing market, runner or worker fails the task (Failed, Error).
    QCoro::Task<void> launchAsync(EngineHost& host, CancellationToken cancel) override;
};

} // namespace vexlane
