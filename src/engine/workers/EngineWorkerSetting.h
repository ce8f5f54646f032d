#pragma once

#include "engine/workers/EngineWorkerEnums.h"

namespace vexlane {

/// Base of every worker setting: the phase the worker has reached, stored with the worker.
class EngineWorkerSetting {
public:
    virtual ~EngineWorkerSetting() = default;

    EngineWorkerPhase phase = EngineWorkerPhase::Pending;

protected:
    EngineWorkerSetting() = default;
    EngineWorkerSetting(const EngineWorkerSetting&) = default;
    EngineWorkerSetting& operator=(const EngineWorkerSetting&) = default;
};

/// The setting of a limit worker: only the phase.
class LimitWorkerSetting final : public EngineWorkerSetting {
public:
    LimitWorkerSetting() = default;

    friend bool operator==(const LimitWorkerSetting& a, const LimitWorkerSetting& b)
    {
        return a.phase == b.phase;
    }
};

} // namespace vexlane
