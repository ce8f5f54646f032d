#pragma once

#include "engine/executors/EngineExecutorOf.h"

namespace vexlane {

/// Trades a fixed size on one side of one runner at one limit price: places one order for
/// what is still unmatched, follows it, and ends as it ends.
class LimitExecutor final : public EngineExecutorOf<EngineExecutorSetting> {
public:
    explicit LimitExecutor(EngineWorker& worker) : EngineExecutorOf(worker) {}

    EngineExecutorType type() const override { return EngineExecutorType::Limit; }

    /// One decision: watch the current order, or place the unmatched size when there is
    /// none. Runs with the gate held.
    /// WARNING: places a real order.
    QCoro::Task<void> processAsync(CancellationToken cancel) override;
};

} // namespace vexlane
