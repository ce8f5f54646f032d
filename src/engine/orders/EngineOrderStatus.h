#pragma once

#include <QtGlobal>

#include "base/EnumNames.h"

namespace vexlane {

/// Status of an engine order, in decades: 0 new, 1x a request in flight, 2x the exchange's
/// answer to a request, 3x the order's state on the exchange.
enum class EngineOrderStatus : quint8 {
    Pending = 0,
    Placing = 10,
    Canceling = 11,
    Replacing = 12,
    Updating = 13,
    Accepted = 21,
    Rejected = 22,
    CancelRejected = 23,
    /// A cancel whose answer was lost: the exchange may have carried it out (journalled only).
    CancelUnconfirmed = 24,
    Executable = 31,
    Traded = 32,
    Completed = 33,
    Cancelled = 34,
    Lapsed = 35,
    Voided = 36,
};

const EnumNames<EngineOrderStatus>& enumNames(EngineOrderStatus);

} // namespace vexlane
