#pragma once

#include <QString>

namespace vexlane {

class EngineExecutor;
class EngineOrder;

/// Told about the orders the engine's executors place and have refused.
class IEngineNotifier {
public:
    virtual ~IEngineNotifier() = default;

    /// The exchange took `order`.
    virtual void orderPlaced(const EngineExecutor& executor, const EngineOrder& order) = 0;
    /// A placement of `order` was refused or failed, with the text to show.
    virtual void orderRejected(const EngineExecutor& executor, const EngineOrder& order,
                               const QString& error) = 0;

protected:
    IEngineNotifier() = default;
    IEngineNotifier(const IEngineNotifier&) = default;
    IEngineNotifier& operator=(const IEngineNotifier&) = default;
};

} // namespace vexlane
