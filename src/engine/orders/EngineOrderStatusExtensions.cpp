/*
 * Translates the exchange's order status into the engine's own through one switch, holding no
 * state. The result decides whether EngineOrderStatusExtensions counts the order as live, finished
 * or neither.
 */
#include "engine/orders/EngineOrderStatusExtensions.h"

#include "engine/EngineErrors.h"

namespace vexlane {

EngineOrderStatus EngineOrderStatusMapping::toStatus(StockOrderStatus status)
{
    switch (status) {
    case StockOrderStatus::Pending:
        return EngineOrderStatus::Pending;
    case StockOrderStatus::Unmatched:
        return EngineOrderStatus::Executable;
    case StockOrderStatus::PartiallyMatched:
        return EngineOrderStatus::Traded;
    // Won and Lost fold into Completed, so the bet's outcome can't be recovered from the engine
    // status.
    case StockOrderStatus::Matched:
    case StockOrderStatus::Won:
    case StockOrderStatus::Lost:
        return EngineOrderStatus::Completed;
    case StockOrderStatus::Cancelled:
        return EngineOrderStatus::Cancelled;
    case StockOrderStatus::Failed:
        return EngineOrderStatus::Rejected;
    case StockOrderStatus::Voided:
        return EngineOrderStatus::Voided;
    }
    // Reached only by a value matching no case, such as a number cast to the enum.
    throw engineOutOfRange(
        QStringLiteral("Specified argument was out of the range of valid values."),
        QStringLiteral("status"), QString::number(qint32(status)));
}

} // namespace vexlane
