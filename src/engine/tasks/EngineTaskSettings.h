#pragma once

#include <memory>

#include <QString>
#include <QStringView>

#include "engine/tasks/EngineTaskEnums.h"
#include "engine/tasks/EngineTaskSetting.h"

namespace vexlane {

class EngineTask;

/// Reading and writing of task settings by task type.
class EngineTaskSettings {
public:
    /// The setting `task` was made from; null when there is no task.
    static const EngineTaskSetting* of(const EngineTask* task);
    /// The setting's JSON text. Only a LimitTaskSetting has a serializer; any other kind
    /// throws NotSupportedException "No serializer for " + its kind name.
    static QString serialize(const EngineTaskSetting& setting);
    /// The setting of a task of `type` from its JSON text: a LimitTaskSetting for Limit
    /// (JsonException when the text does not read; null for the literal null), null for
    /// every other type.
    static std::shared_ptr<EngineTaskSetting> deserialize(EngineTaskType type, QStringView json);
};

} // namespace vexlane
