#pragma once

namespace vexlane {

/// Told about the orders the engine's executors place and have refused.
class IEngineNotifier {
public:
    virtual ~IEngineNotifier() = default;

protected:
    IEngineNotifier() = default;
    IEngineNotifier(const IEngineNotifier&) = default;
    IEngineNotifier& operator=(const IEngineNotifier&) = default;
};

} // namespace vexlane
