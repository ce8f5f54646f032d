#pragma once

#include "base/Logger.h"
#include "engine/journal/IEngineNotifier.h"

namespace vexlane {

/// Writes the orders the engine places and has refused to the engine's log.
class LogEngineNotifier final : public IEngineNotifier {
public:
    explicit LogEngineNotifier(Logger logger = Logger(QStringLiteral("Engine")));

    void orderPlaced(const EngineExecutor& executor, const EngineOrder& order) override;
    void orderRejected(const EngineExecutor& executor, const EngineOrder& order,
                       const QString& error) override;

private:
    Logger m_logger;
};

} // namespace vexlane
