/*
 * Supplies the texts of the task enums, one table per overload of enumNames. The unnamed parameter
 * only selects the overload and its value is ignored. Each table is a function-local static, built
 * on the first call, so the returned reference stays valid afterwards.
 */
#include "engine/tasks/EngineTaskEnums.h"

namespace vexlane {

const EnumNames<EngineTaskStatus>& enumNames(EngineTaskStatus)
{
    static const EnumNames<EngineTaskStatus> names{
        {EngineTaskStatus::Active, u"Active"},       {EngineTaskStatus::Completed, u"Completed"},
        {EngineTaskStatus::Hold, u"Hold"},           {EngineTaskStatus::Cancelling, u"Cancelling"},
        {EngineTaskStatus::Cancelled, u"Cancelled"}, {EngineTaskStatus::Failed, u"Failed"},
    };
    return names;
}

const EnumNames<EngineTaskStopReason>& enumNames(EngineTaskStopReason)
{
    static const EnumNames<EngineTaskStopReason> names{
        {EngineTaskStopReason::None, u"None"},
        {EngineTaskStopReason::NoBalance, u"NoBalance"},
        {EngineTaskStopReason::ApiInactive, u"ApiInactive"},
        {EngineTaskStopReason::UserPaused, u"UserPaused"},
        {EngineTaskStopReason::UserStopped, u"UserStopped"},
        {EngineTaskStopReason::Error, u"Error"},
        {EngineTaskStopReason::Risk, u"Risk"},
    };
    return names;
}

const EnumNames<EngineTaskType>& enumNames(EngineTaskType)
{
    // Entries pair a value with its text, so the gap between Limit = 1 and PingPong = 4 needs no
    // filler.
    static const EnumNames<EngineTaskType> names{
        {EngineTaskType::Unknown, u"Unknown"},
        {EngineTaskType::Limit, u"Limit"},
        {EngineTaskType::PingPong, u"PingPong"},
    };
    return names;
}

} // namespace vexlane
