#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/storage/StoredRecords.h"

namespace vexlane {

class EngineExecutor;
class EngineWorker;
class IEngineStore;

/// Registers the new executors of workers and rebuilds stored ones.
class EngineExecutorFactory {
public:
    explicit EngineExecutorFactory(IEngineStore& store) : m_store(&store) {}
    virtual ~EngineExecutorFactory() = default;

    IEngineStore& store() const { return *m_store; }

    /// Gives `executor` the role, makes it its worker's executor for it (replacing any),
    /// inserts its row and starts it. A store failure is thrown; the executor then holds the
    /// role without a row and is not started.
    virtual QCoro::Task<std::shared_ptr<EngineExecutor>>
    registerAsync(EngineExecutorRole role, std::shared_ptr<EngineExecutor> executor,
                  CancellationToken cancel);
    /// Rebuilds the executor of `row` and makes it `worker`'s executor for its role, not
    /// started. Throws ArgumentOutOfRangeException "Unsupported executor type" for a type
    /// that cannot be built, and a setting that does not read; the executor is then not
    /// registered.
    virtual std::shared_ptr<EngineExecutor> restore(EngineWorker& worker,
                                                    const StoredExecutor& row);
    /// A new executor of `row`'s type for `worker`.
    static std::shared_ptr<EngineExecutor> build(EngineWorker& worker, const StoredExecutor& row);

private:
    IEngineStore* m_store;
};

} // namespace vexlane
