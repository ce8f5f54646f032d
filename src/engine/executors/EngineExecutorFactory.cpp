#include "engine/executors/EngineExecutorFactory.h"

#include "engine/EngineErrors.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

void EngineExecutorFactory::restore(EngineWorker& worker, const StoredExecutor& row)
{
    std::shared_ptr<EngineExecutor> executor = build(worker, row);
    worker.setExecutor(executor->role(), std::move(executor));
}

std::shared_ptr<EngineExecutor> EngineExecutorFactory::build(EngineWorker&,
                                                             const StoredExecutor& row)
{
    throw engineOutOfRange(QStringLiteral("Unsupported executor type"), QStringLiteral("row"),
                           enumNames(row.type).toString(row.type));
}

} // namespace vexlane
