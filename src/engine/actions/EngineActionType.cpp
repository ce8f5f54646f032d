/*
 * Holds the table that pairs the action types with their texts and hands it out by reference.
 * Callers reach it through the overload chosen by the enum's type, then ask the returned table for
 * the text of a value.
 */
#include "engine/actions/EngineActionType.h"

namespace vexlane {

// The parameter is unnamed because its value plays no part: it only lets overload resolution pick
// this table among those of other enums. A call such as enumNames(type).toString(type) therefore
// passes the value twice, first to choose the table and then to look it up.
const EnumNames<EngineActionType>& enumNames(EngineActionType)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the language makes this first initialisation safe across threads. Each text repeats
    // its enumerator's spelling exactly, including the single l of OrderCanceling beside the
    // double l of OrderCancelled and WorkerCancelling. Nothing makes the compiler check the list
    // against the enum, so a new enumerator needs its row added here by hand.
    static const EnumNames<EngineActionType> names{
        {EngineActionType::None, u"None"},
        {EngineActionType::WorkerActive, u"WorkerActive"},
        {EngineActionType::WorkerCompleted, u"WorkerCompleted"},
        {EngineActionType::WorkerHold, u"WorkerHold"},
        {EngineActionType::WorkerCancelled, u"WorkerCancelled"},
        {EngineActionType::WorkerFailed, u"WorkerFailed"},
        {EngineActionType::WorkerCancelling, u"WorkerCancelling"},
        {EngineActionType::Goal, u"Goal"},
        {EngineActionType::GoalCancel, u"GoalCancel"},
        {EngineActionType::YellowCard, u"YellowCard"},
        {EngineActionType::RedCard, u"RedCard"},
        {EngineActionType::KickOff, u"KickOff"},
        {EngineActionType::HalfTime, u"HalfTime"},
        {EngineActionType::SecondHalf, u"SecondHalf"},
        {EngineActionType::FullTime, u"FullTime"},
        {EngineActionType::MarketUnknown, u"MarketUnknown"},
        {EngineActionType::MarketInactive, u"MarketInactive"},
        {EngineActionType::MarketOpen, u"MarketOpen"},
        {EngineActionType::MarketLive, u"MarketLive"},
        {EngineActionType::MarketSuspended, u"MarketSuspended"},
        {EngineActionType::MarketClosed, u"MarketClosed"},
        {EngineActionType::Reconciled, u"Reconciled"},
        {EngineActionType::ExternalFill, u"ExternalFill"},
        {EngineActionType::ExecutorActive, u"ExecutorActive"},
        {EngineActionType::ExecutorCompleted, u"ExecutorCompleted"},
        {EngineActionType::ExecutorCancelled, u"ExecutorCancelled"},
        {EngineActionType::ExecutorFailed, u"ExecutorFailed"},
        {EngineActionType::ExecutorClosed, u"ExecutorClosed"},
        {EngineActionType::ExecutorReopened, u"ExecutorReopened"},
        {EngineActionType::OrderPending, u"OrderPending"},
        {EngineActionType::OrderPlacing, u"OrderPlacing"},
        {EngineActionType::OrderCanceling, u"OrderCanceling"},
        {EngineActionType::OrderReplacing, u"OrderReplacing"},
        {EngineActionType::OrderUpdating, u"OrderUpdating"},
        {EngineActionType::OrderAccepted, u"OrderAccepted"},
        {EngineActionType::OrderRejected, u"OrderRejected"},
        {EngineActionType::OrderCancelRejected, u"OrderCancelRejected"},
        {EngineActionType::OrderCancelUnconfirmed, u"OrderCancelUnconfirmed"},
        {EngineActionType::OrderExecutable, u"OrderExecutable"},
        {EngineActionType::OrderTraded, u"OrderTraded"},
        {EngineActionType::OrderFilled, u"OrderFilled"},
        {EngineActionType::OrderCancelled, u"OrderCancelled"},
        {EngineActionType::OrderLapsed, u"OrderLapsed"},
        {EngineActionType::OrderVoided, u"OrderVoided"},
    };
    return names;
}

} // namespace vexlane
