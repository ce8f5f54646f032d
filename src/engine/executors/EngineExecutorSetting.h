#pragma once

namespace vexlane {

/// The setting of an executor. It has no members: every executor stores the empty object.
class EngineExecutorSetting {
public:
    friend bool operator==(const EngineExecutorSetting&, const EngineExecutorSetting&) = default;
};

} // namespace vexlane
