/*
 * Supplies the table that pairs each order status with its text name, built on first use and
 * shared by later callers.
 */
#include "engine/orders/EngineOrderStatus.h"

namespace vexlane {

// The argument is unnamed and unread: its type alone selects this overload, so any status value
// gives the same table.
const EnumNames<EngineOrderStatus>& enumNames(EngineOrderStatus)
{
    // Being static, the table outlives the call, which is what lets it be returned by reference.
    static const EnumNames<EngineOrderStatus> names{
        {EngineOrderStatus::Pending, u"Pending"},
        {EngineOrderStatus::Placing, u"Placing"},
        {EngineOrderStatus::Canceling, u"Canceling"},
        {EngineOrderStatus::Replacing, u"Replacing"},
        {EngineOrderStatus::Updating, u"Updating"},
        {EngineOrderStatus::Accepted, u"Accepted"},
        {EngineOrderStatus::Rejected, u"Rejected"},
        {EngineOrderStatus::CancelRejected, u"CancelRejected"},
        {EngineOrderStatus::CancelUnconfirmed, u"CancelUnconfirmed"},
        {EngineOrderStatus::Executable, u"Executable"},
        {EngineOrderStatus::Traded, u"Traded"},
        {EngineOrderStatus::Completed, u"Completed"},
        {EngineOrderStatus::Cancelled, u"Cancelled"},
        {EngineOrderStatus::Lapsed, u"Lapsed"},
        {EngineOrderStatus::Voided, u"Voided"},
    };
    return names;
}

} // namespace vexlane
