/*
 * Builds the one-line text form of a worker context by joining its members in a fixed order;
 * activityOwner and claims do not appear, and operator== skips the same two.
 */
#include "engine/workers/EngineWorkerContext.h"

#include "engine/EngineServiceText.h"

namespace vexlane {

QString EngineWorkerContext::toString() const
{
    return QStringLiteral("EngineWorkerContext { Store = ") + serviceText(store) +
           QStringLiteral(", Journal = ") + serviceText(journal) + QStringLiteral(", Notifier = ") +
           serviceText(notifier) + QStringLiteral(", Executors = ") + serviceText(executors.get()) +
           QStringLiteral(", Currency = ") + currency.toString() + QStringLiteral(", Logger = ") +
           logger.name() + QStringLiteral(", Runtime = ") + runtime.toString() +
           QStringLiteral(" }");
}

} // namespace vexlane
