/*
 * Prints a runner scope on one line, inherited fields first and runnerId last; texts go in
 * unescaped, so the result is for reading and not for parsing.
 */
#include "engine/workers/EngineRunnerScope.h"

namespace vexlane {

QString EngineRunnerScope::toString() const
{
    return QStringLiteral("EngineRunnerScope { MarketId = ") + marketId +
           QStringLiteral(", EventId = ") + eventId + QStringLiteral(", EventName = ") + eventName +
           QStringLiteral(", StartTime = ") + startTime.value.toString(Qt::ISODateWithMs) +
           QStringLiteral(", RunnerName = ") + runnerName + QStringLiteral(", RunnerId = ") +
           runnerId + QStringLiteral(" }");
}

} // namespace vexlane
