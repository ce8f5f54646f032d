#pragma once

#include "engine/orders/EngineOrderStatus.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// The two status sets of an engine order. Completed, Pending and the request statuses
/// (Placing, Canceling, Replacing, Updating) belong to neither.
struct EngineOrderStatusExtensions {
    /// Working at the exchange: Accepted, CancelRejected, Executable or Traded.
    static constexpr bool isLive(EngineOrderStatus status)
    {
        return status == EngineOrderStatus::Accepted ||
               status == EngineOrderStatus::CancelRejected ||
               status == EngineOrderStatus::Executable || status == EngineOrderStatus::Traded;
    }
    /// Ended without completing: Rejected, Cancelled, Lapsed or Voided.
    static constexpr bool isFinished(EngineOrderStatus status)
    {
        return status == EngineOrderStatus::Rejected || status == EngineOrderStatus::Cancelled ||
               status == EngineOrderStatus::Lapsed || status == EngineOrderStatus::Voided;
    }
};

/// The engine's reading of the exchange's order statuses.
struct EngineOrderStatusMapping {
    /// Throws ArgumentOutOfRangeException (parameter "status") for a value outside 0-8.
    static EngineOrderStatus toStatus(StockOrderStatus status);
};

} // namespace vexlane
