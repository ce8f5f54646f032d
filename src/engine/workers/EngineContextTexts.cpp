/*
 * Builds one-line texts of the worker and executor contexts. Services are reduced to "set" or
 * "null" by their pointer, while the currency, logger name and time are written out. Both toString
 * methods share the two helpers, so the common parts read alike.
 */
#include "engine/executors/EngineExecutorContext.h"
#include "engine/workers/EngineWorkerContext.h"

namespace vexlane {

namespace {

/// A service of a context: whether it is there (its own state is not the context's).
QString serviceText(const void* service)
{
    return service ? QStringLiteral("set") : QStringLiteral("null");
}

// The time is read from the runtime during the call, so two texts of an unchanged context can
// differ.
QString runtimeText(const EngineRuntime& runtime)
{
    return QStringLiteral("EngineRuntime { Now = ") + runtime.utcNow().toString(Qt::ISODateWithMs) +
           QStringLiteral(" }");
}

} // namespace

QString EngineWorkerContext::toString() const
{
    return QStringLiteral("EngineWorkerContext { Store = ") + serviceText(store) +
           QStringLiteral(", Journal = ") + serviceText(journal) + QStringLiteral(", Notifier = ") +
           serviceText(notifier) + QStringLiteral(", Executors = ") + serviceText(executors.get()) +
           QStringLiteral(", Currency = ") + currency.toString() + QStringLiteral(", Logger = ") +
           logger.name() + QStringLiteral(", Runtime = ") + runtimeText(runtime) +
           QStringLiteral(" }");
}

// The order API is held by value, so the stock inside it decides between "set" and "null". The
// token's state is also read at the call, and the same context can print "live" first and
// "cancelled" later.
QString EngineExecutorContext::toString() const
{
    return QStringLiteral("EngineExecutorContext { Store = ") + serviceText(store) +
           QStringLiteral(", Journal = ") + serviceText(journal) + QStringLiteral(", Notifier = ") +
           serviceText(notifier) + QStringLiteral(", OrderApi = ") +
           serviceText(orderApi.stock().get()) + QStringLiteral(", Currency = ") +
           currency.toString() + QStringLiteral(", Logger = ") + logger.name() +
           QStringLiteral(", CancelToken = ") +
           (cancelToken.isCancellationRequested() ? QStringLiteral("cancelled")
                                                  : QStringLiteral("live")) +
           QStringLiteral(", Runtime = ") + runtimeText(runtime) + QStringLiteral(" }");
}

} // namespace vexlane
