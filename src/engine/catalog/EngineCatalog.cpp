/*
 * Registers the limit task kind and looks up the registered functions when a task or worker is
 * needed. New tasks are found by the class of their setting, stored ones by their task type, and
 * workers by the class of their task. Each lookup throws when nothing is registered, otherwise it
 * passes its arguments on to the function found.
 */
#include "engine/catalog/EngineCatalog.h"

#include "engine/EngineErrors.h"
#include "engine/EngineJson.h"
#include "engine/tasks/LimitTask.h"
#include "engine/workers/LimitWorker.h"

namespace vexlane {

EngineCatalog EngineCatalog::createDefault()
{
    EngineCatalog catalog;
    // The creation function serves both new and restored tasks, so the side check below also stops
    // a stored setting with an unsupported side.
    catalog.addTask<LimitTaskSetting>(
        EngineTaskType::Limit,
        [](const EngineTaskContext& context,
           const LimitTaskSetting& setting) -> std::shared_ptr<EngineTask> {
            // An order needs a side the exchange knows; anything else would reach it.
            if (setting.side != StockSide::Back && setting.side != StockSide::Lay)
                throw engineOutOfRange(QStringLiteral("Unsupported side ") +
                                           QString::number(qint32(setting.side)),
                                       QStringLiteral("setting"));
            return std::make_shared<LimitTask>(context, setting);
        },
        [](QStringView json) { return EngineJson::readLimitTaskSetting(json); });
    // Keyed by the task class, not by EngineTaskType: a task kind registered without this second
    // step can be created, but build throws for it.
    catalog.addWorker<LimitTask>(
        [](LimitTask& task, const EngineRunnerScope& scope,
           const EngineWorkerContext& context) -> std::shared_ptr<EngineWorker> {
            return std::make_shared<LimitWorker>(task, scope, context);
        });
    return catalog;
}

std::shared_ptr<EngineTask> EngineCatalog::create(const EngineTaskContext& context,
                                                  const EngineTaskSetting& setting) const
{
    // typeid on the reference gives the object's real class, so a LimitTaskSetting passed as its
    // base still finds its entry. This exact match is what makes the static_cast in the registered
    // wrapper valid.
    const auto it = m_creators.find(std::type_index(typeid(setting)));
    if (it == m_creators.end())
        throw engineOutOfRange(QStringLiteral("Unsupported task setting"),
                               QStringLiteral("setting"), setting.kindName());
    return it->second(context, setting);
}

std::shared_ptr<EngineTask> EngineCatalog::restore(const EngineTaskContext& context,
                                                   EngineTaskType type, QStringView json) const
{
    // A stored row has only its type number and JSON, no setting object yet, hence the key by enum
    // value.
    const auto it = m_restorers.find(type);
    if (it == m_restorers.end())
        throw engineOutOfRange(QStringLiteral("Unsupported task type"), QStringLiteral("type"),
                               enumNames(type).toString(type));
    return it->second(context, json);
}

std::shared_ptr<EngineWorker> EngineCatalog::build(EngineTask& task, const EngineRunnerScope& scope,
                                                   const EngineWorkerContext& context) const
{
    const auto it = m_builders.find(std::type_index(typeid(task)));
    if (it == m_builders.end())
        throw engineOutOfRange(QStringLiteral("Unsupported task type"), QStringLiteral("task"),
                               enumNames(task.type()).toString(task.type()));
    return it->second(task, scope, context);
}

} // namespace vexlane
