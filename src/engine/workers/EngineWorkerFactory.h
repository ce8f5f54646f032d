#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "engine/storage/StoredRecords.h"
#include "engine/workers/EngineRunnerScope.h"
#include "engine/workers/EngineWorkerContext.h"

namespace vexlane {

class EngineCatalog;
class EngineTask;
class EngineWorker;

/// Creates workers for tasks and rebuilds them from their rows, through the catalogue.
class EngineWorkerFactory {
public:
    EngineWorkerFactory(EngineWorkerContext context, const EngineCatalog& catalog)
        : m_context(std::move(context)), m_catalog(&catalog)
    {
    }

    const EngineWorkerContext& context() const { return m_context; }

    /// A new worker: built, its row inserted (giving its id), then entered in the task's
    /// workers under its market id. Failures reach the caller.
    QCoro::Task<std::shared_ptr<EngineWorker>> createAsync(std::shared_ptr<EngineTask> task,
                                                           EngineRunnerScope scope,
                                                           qint64 marketRowId,
                                                           CancellationToken cancel);
    /// The worker of `row`, entered in the task's workers with its executors and setting.
    /// A scope that reads as null throws "Worker <id> has no scope".
    QCoro::Task<std::shared_ptr<EngineWorker>>
    restoreAsync(StoredWorker row, std::shared_ptr<EngineTask> task, CancellationToken cancel);

private:
    EngineWorkerContext m_context;
    const EngineCatalog* m_catalog;
};

} // namespace vexlane
