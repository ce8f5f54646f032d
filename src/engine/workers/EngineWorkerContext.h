#pragma once

#include <memory>

#include "base/Logger.h"
#include "engine/Currency.h"
#include "engine/orders/EngineOrderApi.h"
#include "engine/runtime/EngineRuntime.h"

namespace vexlane {

class EngineActivity;
class EngineExecutorFactory;
class IEngineJournal;
class IEngineNotifier;
class IEngineStore;

/// The services of every worker of one engine; the host builds it once. Compared by value;
/// the services by identity.
struct EngineWorkerContext {
    IEngineStore* store = nullptr;
    IEngineJournal* journal = nullptr;
    IEngineNotifier* notifier = nullptr;
    std::shared_ptr<EngineExecutorFactory> executors;
    Currency currency;
    Logger logger;
    EngineRuntime runtime;
    /// Keeps a host-made activity alive for as long as a worker holds the context.
    std::shared_ptr<EngineActivity> activityOwner;
    /// The bet ids the engine's executors work (none: not shared between workers).
    std::shared_ptr<EngineOrderClaims> claims;

    /// "EngineWorkerContext { Store = …, Journal = …, Notifier = …, Executors = …,
    /// Currency = …, Logger = …, Runtime = … }": a service as set or null, the currency in
    /// its own text form, the logger by name.
    QString toString() const;

    friend bool operator==(const EngineWorkerContext& a, const EngineWorkerContext& b)
    {
        return a.store == b.store && a.journal == b.journal && a.notifier == b.notifier &&
               a.executors == b.executors && a.currency == b.currency &&
               a.logger.name() == b.logger.name() && a.runtime == b.runtime;
    }
};

} // namespace vexlane
