/*
 * Converts task settings to and from JSON, with LimitTaskSetting as the one kind handled in both
 * directions.
 */
#include "engine/tasks/EngineTaskSettings.h"

#include "base/Error.h"
#include "engine/EngineJson.h"
#include "engine/tasks/EngineTask.h"

namespace vexlane {

const EngineTaskSetting* EngineTaskSettings::of(const EngineTask* task)
{
    return task ? &task->baseSetting() : nullptr;
}

QString EngineTaskSettings::serialize(const EngineTaskSetting& setting)
{
    // The caller passes a base reference, so the serializer is chosen by the object's run-time
    // type.
    if (const auto* limit = dynamic_cast<const LimitTaskSetting*>(&setting))
        return EngineJson::write(*limit);
    throw NotSupportedException(u"No serializer for " + setting.kindName());
}

std::shared_ptr<EngineTaskSetting> EngineTaskSettings::deserialize(EngineTaskType type,
                                                                   QStringView json)
{
    if (type != EngineTaskType::Limit)
        return nullptr;
    std::optional<LimitTaskSetting> setting = EngineJson::readLimitTaskSetting(json);
    // A JSON null ends up as the same null pointer as an unsupported type.
    if (!setting)
        return nullptr;
    return std::make_shared<LimitTaskSetting>(std::move(*setting));
}

} // namespace vexlane
