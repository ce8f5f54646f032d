/*
 * Makes new and stored tasks through the catalogue, passing the factory's own context each time.
 */
#include "engine/tasks/EngineTaskFactory.h"

#include "engine/catalog/EngineCatalog.h"
#include "engine/tasks/EngineTask.h"

namespace vexlane {

std::shared_ptr<EngineTask> EngineTaskFactory::create(const EngineTaskSetting& setting) const
{
    return m_catalog->create(m_context, setting);
}

std::shared_ptr<EngineTask> EngineTaskFactory::restore(const StoredTask& row) const
{
    std::shared_ptr<EngineTask> task = m_catalog->restore(m_context, row.type, row.setting);
    // Must follow construction, which sets dateCreated to the current time; the row's value
    // replaces it.
    task->restoreFrom(row);
    return task;
}

} // namespace vexlane
