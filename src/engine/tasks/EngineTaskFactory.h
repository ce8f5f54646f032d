#pragma once

#include <memory>

#include "engine/storage/StoredRecords.h"
#include "engine/tasks/EngineTaskContext.h"

namespace vexlane {

class EngineCatalog;
class EngineTask;
class EngineTaskSetting;

/// Creates tasks from settings and rebuilds them from their rows, through the catalogue.
class EngineTaskFactory {
public:
    EngineTaskFactory(EngineTaskContext context, const EngineCatalog& catalog)
        : m_context(std::move(context)), m_catalog(&catalog)
    {
    }

    std::shared_ptr<EngineTask> create(const EngineTaskSetting& setting) const;
    /// The task rebuilt from `row`: made from the stored setting, then given the row's id,
    /// name, creation time, status, reason, active flag and closing time (no save, no log).
    std::shared_ptr<EngineTask> restore(const StoredTask& row) const;

private:
    EngineTaskContext m_context;
    const EngineCatalog* m_catalog;
};

} // namespace vexlane
