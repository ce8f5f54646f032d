/*
 * Renders a context as one line of text, joining its members in declaration order. Service
 * pointers go through serviceText, while the other members supply their own text or name.
 */
#include "engine/executors/EngineExecutorContext.h"

#include "engine/EngineServiceText.h"

namespace vexlane {

QString EngineExecutorContext::toString() const
{
    // OrderApi shows the adapter that orderApi.stock() holds, not the gateway object itself.
    return QStringLiteral("EngineExecutorContext { Store = ") + serviceText(store) +
           QStringLiteral(", Journal = ") + serviceText(journal) + QStringLiteral(", Notifier = ") +
           serviceText(notifier) + QStringLiteral(", OrderApi = ") +
           serviceText(orderApi.stock().get()) + QStringLiteral(", Currency = ") +
           currency.toString() + QStringLiteral(", Logger = ") + logger.name() +
           QStringLiteral(", CancelToken = ") +
           (cancelToken.isCancellationRequested() ? QStringLiteral("cancelled")
                                                  : QStringLiteral("live")) +
           QStringLiteral(", Runtime = ") + runtime.toString() + QStringLiteral(" }");
}

} // namespace vexlane
