#pragma once

#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "engine/Currency.h"
#include "engine/orders/EngineOrderApi.h"
#include "engine/runtime/EngineRuntime.h"

namespace vexlane {

class IEngineJournal;
class IEngineNotifier;
class IEngineStore;

/// The services and settings every executor of one worker shares; the worker builds it
/// once. Compared by value; the services by identity.
struct EngineExecutorContext {
    IEngineStore* store = nullptr;
    IEngineJournal* journal = nullptr;
    IEngineNotifier* notifier = nullptr;
    /// The gateway over the task's exchange adapter.
    EngineOrderApi orderApi;
    Currency currency;
    Logger logger;
    /// The worker's own token, linked to its task's.
    CancellationToken cancelToken;
    EngineRuntime runtime;

    /// "EngineExecutorContext { Store = …, Journal = …, Notifier = …, OrderApi = …,
    /// Currency = …, Logger = …, CancelToken = …, Runtime = … }": a service as set or null,
    /// the currency in its own text form, the logger by name, the token as cancelled or not.
    QString toString() const;

    friend bool operator==(const EngineExecutorContext& a, const EngineExecutorContext& b)
    {
        return a.store == b.store && a.journal == b.journal && a.notifier == b.notifier &&
               a.orderApi == b.orderApi && a.currency == b.currency &&
               a.logger.name() == b.logger.name() && a.cancelToken == b.cancelToken &&
               a.runtime == b.runtime;
    }
};

} // namespace vexlane
