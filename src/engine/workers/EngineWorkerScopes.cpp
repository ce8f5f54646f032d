#include "engine/workers/EngineWorkerScopes.h"

#include "base/Error.h"
#include "engine/EngineJson.h"

namespace vexlane {

QString EngineRunnerScope::toString() const
{
    return QStringLiteral("EngineRunnerScope { MarketId = ") + marketId +
           QStringLiteral(", EventId = ") + eventId + QStringLiteral(", EventName = ") + eventName +
           QStringLiteral(", StartTime = ") + startTime.value.toString(Qt::ISODateWithMs) +
           QStringLiteral(", RunnerName = ") + runnerName + QStringLiteral(", RunnerId = ") +
           runnerId + QStringLiteral(" }");
}

QString EngineWorkerScopes::serialize(const EngineRunnerScope& scope)
{
    return EngineJson::write(scope);
}

std::optional<EngineRunnerScope> EngineWorkerScopes::deserialize(QStringView json)
{
    try {
        return EngineJson::readRunnerScope(json);
    } catch (const JsonException&) {
        return std::nullopt;
    }
}

} // namespace vexlane
