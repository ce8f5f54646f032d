/*
 * Holds the name tables of the four executor enums, one enumNames overload for each. The
 * argument's type picks the table and its value is ignored, so a caller can pass the very value it
 * wants to name, as EngineExecutorFactory::build does. Each table is a function-local static:
 * built on the first call, then shared by reference for the rest of the program.
 */
#include "engine/executors/EngineExecutorEnums.h"

namespace vexlane {

// A new status needs a row here as well as in the enum; nothing in this function ties the two
// together.
const EnumNames<EngineExecutorStatus>& enumNames(EngineExecutorStatus)
{
    static const EnumNames<EngineExecutorStatus> names{
        {EngineExecutorStatus::Active, u"Active"},
        {EngineExecutorStatus::Completed, u"Completed"},
        {EngineExecutorStatus::Cancelled, u"Cancelled"},
        {EngineExecutorStatus::Failed, u"Failed"},
        {EngineExecutorStatus::Closed, u"Closed"},
    };
    return names;
}

// The reason is spelled Canceled, the status Cancelled, so the two texts are not interchangeable.
const EnumNames<EngineExecutorReason>& enumNames(EngineExecutorReason)
{
    static const EnumNames<EngineExecutorReason> names{
        {EngineExecutorReason::None, u"None"},
        {EngineExecutorReason::Exception, u"Exception"},
        {EngineExecutorReason::Canceled, u"Canceled"},
        {EngineExecutorReason::Completed, u"Completed"},
        {EngineExecutorReason::Aborted, u"Aborted"},
        {EngineExecutorReason::MarketVersion, u"MarketVersion"},
        {EngineExecutorReason::Deviation, u"Deviation"},
        {EngineExecutorReason::MaxAttempts, u"MaxAttempts"},
        {EngineExecutorReason::OrderFinished, u"OrderFinished"},
        {EngineExecutorReason::ReconcileMiss, u"ReconcileMiss"},
        {EngineExecutorReason::LoopCrash, u"LoopCrash"},
        {EngineExecutorReason::DataBaseError, u"DataBaseError"},
        {EngineExecutorReason::BetNotFound, u"BetNotFound"},
        {EngineExecutorReason::ApiError, u"ApiError"},
        {EngineExecutorReason::ReplaceError, u"ReplaceError"},
        {EngineExecutorReason::PlaceError, u"PlaceError"},
        {EngineExecutorReason::WorkerFinished, u"WorkerFinished"},
        {EngineExecutorReason::MinBetSize, u"MinBetSize"},
        {EngineExecutorReason::BetRecovery, u"BetRecovery"},
    };
    return names;
}

const EnumNames<EngineExecutorRole>& enumNames(EngineExecutorRole)
{
    static const EnumNames<EngineExecutorRole> names{
        {EngineExecutorRole::None, u"None"},
        {EngineExecutorRole::Enter, u"Enter"},
        {EngineExecutorRole::Exit, u"Exit"},
        {EngineExecutorRole::Close, u"Close"},
    };
    return names;
}

// Rows pair enumerators with names, so the gaps in the numeric values (0, 2, 6) do not matter.
// PingPong has a name although build rejects it, which lets the error say "PingPong" rather than a
// bare number.
const EnumNames<EngineExecutorType>& enumNames(EngineExecutorType)
{
    static const EnumNames<EngineExecutorType> names{
        {EngineExecutorType::Unknown, u"Unknown"},
        {EngineExecutorType::Limit, u"Limit"},
        {EngineExecutorType::PingPong, u"PingPong"},
    };
    return names;
}

} // namespace vexlane
