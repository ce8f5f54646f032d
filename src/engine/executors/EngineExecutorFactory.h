#pragma once

#include <memory>

#include "engine/storage/StoredRecords.h"

namespace vexlane {

class EngineExecutor;
class EngineWorker;
class IEngineStore;

/// Builds the executors of workers and restores them from their rows.
class EngineExecutorFactory {
public:
    explicit EngineExecutorFactory(IEngineStore& store) : m_store(&store) {}
    virtual ~EngineExecutorFactory() = default;

    IEngineStore& store() const { return *m_store; }

    /// Rebuilds the executor of `row` and makes it `worker`'s executor for its role, not
    /// started. Throws ArgumentOutOfRangeException "Unsupported executor type" for a type
    /// that cannot be built.
    virtual void restore(EngineWorker& worker, const StoredExecutor& row);
    /// A new executor of `row`'s type for `worker`.
    virtual std::shared_ptr<EngineExecutor> build(EngineWorker& worker, const StoredExecutor& row);

private:
    IEngineStore* m_store;
};

} // namespace vexlane
