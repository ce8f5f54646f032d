#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

#include <QString>
#include <QStringView>

#include "base/Error.h"
#include "engine/tasks/EngineTaskContext.h"
#include "engine/tasks/EngineTaskEnums.h"
#include "engine/tasks/EngineTaskSetting.h"
#include "engine/workers/EngineRunnerScope.h"
#include "engine/workers/EngineWorkerContext.h"

namespace vexlane {

class EngineTask;
class EngineWorker;

/// The kinds of task the engine knows: how to create a task from a setting, restore one
/// from its stored JSON setting, and build a worker for a task of a class. Keyed by exact
/// type (a derived setting or task class needs its own registration). Filled before the
/// host is built and only read afterwards.
class EngineCatalog {
public:
    using Creator = std::function<std::shared_ptr<EngineTask>(const EngineTaskContext&,
                                                              const EngineTaskSetting&)>;
    using Restorer =
        std::function<std::shared_ptr<EngineTask>(const EngineTaskContext&, QStringView)>;
    using Builder = std::function<std::shared_ptr<EngineWorker>(
        EngineTask&, const EngineRunnerScope&, const EngineWorkerContext&)>;

    /// A catalogue with the limit task and its worker registered.
    static EngineCatalog createDefault();

    /// Registers a task kind: `create` makes a task from a `TSetting`, and a stored task of
    /// `type` is restored by reading its JSON with `read` and calling `create` (the JSON
    /// literal null fails with "A <type> task has no setting"). Replaces an earlier
    /// registration of the same setting type or task type.
    template <typename TSetting>
    EngineCatalog&
    addTask(EngineTaskType type,
            std::function<std::shared_ptr<EngineTask>(const EngineTaskContext&, const TSetting&)>
                create,
            std::function<std::optional<TSetting>(QStringView)> read)
    {
        m_creators[std::type_index(typeid(TSetting))] = [create](const EngineTaskContext& context,
                                                                 const EngineTaskSetting& setting) {
            return create(context, static_cast<const TSetting&>(setting));
        };
        m_restorers[type] = [create, read, type](const EngineTaskContext& context,
                                                 QStringView json) {
            std::optional<TSetting> setting = read(json);
            if (!setting)
                throw InvalidOperationException(QStringLiteral("A ") +
                                                enumNames(type).toString(type) +
                                                QStringLiteral(" task has no setting"));
            return create(context, *setting);
        };
        return *this;
    }

    /// Registers how a worker is built for a task of class `TTask`; replaces an earlier one.
    template <typename TTask>
    EngineCatalog&
    addWorker(std::function<std::shared_ptr<EngineWorker>(TTask&, const EngineRunnerScope&,
                                                          const EngineWorkerContext&)>
                  build)
    {
        m_builders[std::type_index(typeid(TTask))] = [build](EngineTask& task,
                                                             const EngineRunnerScope& scope,
                                                             const EngineWorkerContext& context) {
            return build(static_cast<TTask&>(task), scope, context);
        };
        return *this;
    }

    /// A new task from `setting`. An unregistered setting type throws
    /// ArgumentOutOfRangeException "Unsupported task setting" (parameter "setting").
    std::shared_ptr<EngineTask> create(const EngineTaskContext& context,
                                       const EngineTaskSetting& setting) const;
    /// A task of `type` from its stored JSON setting. An unregistered type throws
    /// ArgumentOutOfRangeException "Unsupported task type" (parameter "type").
    std::shared_ptr<EngineTask> restore(const EngineTaskContext& context, EngineTaskType type,
                                        QStringView json) const;
    /// A new worker for `task`. An unregistered task class throws
    /// ArgumentOutOfRangeException "Unsupported task type" (parameter "task").
    std::shared_ptr<EngineWorker> build(EngineTask& task, const EngineRunnerScope& scope,
                                        const EngineWorkerContext& context) const;

private:
    std::unordered_map<std::type_index, Creator> m_creators;
    std::unordered_map<EngineTaskType, Restorer> m_restorers;
    std::unordered_map<std::type_index, Builder> m_builders;
};

} // namespace vexlane
