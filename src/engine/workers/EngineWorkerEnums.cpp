/*
 * Supplies the name tables that pair each worker status, phase and reason with its text. The three
 * overloads share one name and differ only in the enum they take, so generic code can reach the
 * right table from a value's type. The argument's value is ignored: passing Active or Failed
 * returns the same status table.
 */
#include "engine/workers/EngineWorkerEnums.h"

namespace vexlane {

const EnumNames<EngineWorkerStatus>& enumNames(EngineWorkerStatus)
{
    // A function-local static is built once, on the first call, and lives until the program ends,
    // so callers may keep the returned reference.
    static const EnumNames<EngineWorkerStatus> names{
        {EngineWorkerStatus::Active, u"Active"},
        {EngineWorkerStatus::Completed, u"Completed"},
        {EngineWorkerStatus::Hold, u"Hold"},
        {EngineWorkerStatus::Cancelling, u"Cancelling"},
        {EngineWorkerStatus::Cancelled, u"Cancelled"},
        {EngineWorkerStatus::Failed, u"Failed"},
    };
    return names;
}

const EnumNames<EngineWorkerPhase>& enumNames(EngineWorkerPhase)
{
    // Rows read left to right in numeric order, from Pending (0) to Closed (9). A phase added to
    // the enum needs its own entry here.
    static const EnumNames<EngineWorkerPhase> names{
        {EngineWorkerPhase::Pending, u"Pending"},   {EngineWorkerPhase::Enter, u"Enter"},
        {EngineWorkerPhase::Entering, u"Entering"}, {EngineWorkerPhase::Entered, u"Entered"},
        {EngineWorkerPhase::Exit, u"Exit"},         {EngineWorkerPhase::Exiting, u"Exiting"},
        {EngineWorkerPhase::Exited, u"Exited"},     {EngineWorkerPhase::Close, u"Close"},
        {EngineWorkerPhase::Closing, u"Closing"},   {EngineWorkerPhase::Closed, u"Closed"},
    };
    return names;
}

const EnumNames<EngineWorkerReason>& enumNames(EngineWorkerReason)
{
    // Canceled has one l here while the status table spells Cancelled, so text taken from one
    // table does not match the other.
    static const EnumNames<EngineWorkerReason> names{
        {EngineWorkerReason::None, u"None"},
        {EngineWorkerReason::Exception, u"Exception"},
        {EngineWorkerReason::Canceled, u"Canceled"},
        {EngineWorkerReason::Completed, u"Completed"},
        {EngineWorkerReason::TakeProfit, u"TakeProfit"},
        {EngineWorkerReason::StopLoss, u"StopLoss"},
        {EngineWorkerReason::Settled, u"Settled"},
        {EngineWorkerReason::Manual, u"Manual"},
        {EngineWorkerReason::Restore, u"Restore"},
        {EngineWorkerReason::Error, u"Error"},
        {EngineWorkerReason::SerializeError, u"SerializeError"},
        {EngineWorkerReason::PhaseError, u"PhaseError"},
        {EngineWorkerReason::NoScore, u"NoScore"},
        {EngineWorkerReason::MarketClosed, u"MarketClosed"},
        {EngineWorkerReason::SizeError, u"SizeError"},
        {EngineWorkerReason::EmptyPosition, u"EmptyPosition"},
        {EngineWorkerReason::MandateError, u"MandateError"},
        {EngineWorkerReason::Closed, u"Closed"},
    };
    return names;
}

} // namespace vexlane
