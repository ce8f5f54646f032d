/*
 * Rebuilds journal entries from stored action rows, undoing the type numbering of
 * EngineActionRecorder. `fromAction` finds the kind of event from the hundreds of the action type,
 * recovers the status from the rest or from a column, and fills the fields that kind uses. Rows it
 * cannot turn into an entry give none. Nothing is kept between calls, so rows can be converted in
 * any order.
 */
#include "engine/journal/EngineJournalHistory.h"

#include "engine/actions/EngineActionTypes.h"
#include "engine/markets/EngineMarketStatus.h"
#include "engine/orders/EngineOrderStatus.h"

namespace vexlane {

namespace {

// Only the low byte of the value reaches the enum, so 259 would be named like 3; callers subtract
// the block's base first.
template <typename E> QString byteName(qint32 value)
{
    const auto e = static_cast<E>(static_cast<quint8>(value));
    return enumNames(e).toString(e);
}

/// Role, side, order price and size and the matched size of an order or reconciled row.
void fillOrder(EngineJournalEntry& e, const StoredAction& action)
{
    e.role = static_cast<EngineExecutorRole>(static_cast<quint8>(action.role.value_or(0)));
    e.side = static_cast<StockSide>(action.side.value_or(0));
    e.price = action.orderPrice.value_or(Decimal());
    e.size = action.orderSize.value_or(Decimal());
    // Copied as it is, so an unknown matched size stays absent, whereas a missing price or size
    // above becomes zero.
    e.matched = action.fillMatched;
}

} // namespace

std::optional<QString> EngineJournalHistory::workerReason(std::optional<qint32> reason)
{
    if (!reason || *reason == 0)
        return std::nullopt;
    // The full number is cast here, without the cut to a byte that executor reasons go through.
    const auto r = static_cast<EngineWorkerReason>(*reason);
    return enumNames(r).toString(r);
}

std::optional<QString> EngineJournalHistory::executorReason(std::optional<qint32> reason)
{
    if (!reason || *reason == 0)
        return std::nullopt;
    return byteName<EngineExecutorReason>(*reason);
}

std::optional<EngineJournalEntry> EngineJournalHistory::fromAction(const StoredAction& action)
{
    EngineJournalEntry e;
    e.time = QDateTime::fromMSecsSinceEpoch(action.time, Qt::UTC);
    e.taskId = action.taskId;
    e.workerId = action.workerId;

    // Integer division drops the status part: 503 / 100 is 5, an executor event, and 503 - 500
    // leaves status 3.
    switch (action.actionType / 100) {
    case 1: {
        const auto status =
            EngineActionTypes::workerStatus(static_cast<EngineActionType>(action.actionType));
        e.kind = EngineJournalKind::Worker;
        e.status = enumNames(status).toString(status);
        e.reason = workerReason(action.reason);
        return e;
    }
    case 3:
        e.kind = EngineJournalKind::Market;
        // The row's reason is left out on purpose of matching the live journal, whose market
        // entries carry none.
        e.status = byteName<EngineMarketStatus>(action.actionType - 300);
        return e;
    case 4:
        // Both tests come before the status is dereferenced below; without a stored order status
        // there would be nothing to name.
        if (action.actionType != static_cast<qint32>(EngineActionType::Reconciled) ||
            !action.orderStatus)
            return std::nullopt;
        e.kind = EngineJournalKind::Reconciled;
        e.status = byteName<EngineOrderStatus>(*action.orderStatus);
        fillOrder(e, action);
        return e;
    case 5:
        e.kind = EngineJournalKind::Executor;
        e.role = static_cast<EngineExecutorRole>(static_cast<quint8>(action.role.value_or(0)));
        // Has to be tested before the subtraction below, which would take this type's number for
        // an executor status.
        if (action.actionType == static_cast<qint32>(EngineActionType::ExecutorReopened)) {
            // Told as the live journal tells it: working again, what it matches now and what
            // the exchange took back.
            e.status = byteName<EngineExecutorStatus>(
                static_cast<qint32>(EngineExecutorStatus::Active));
            e.matched = action.fillMatched;
            // Always set for a reopen, zero if the row has no amount, so the entry can still be
            // told from an ordinary status change.
            e.takenBack = action.takenBack.value_or(Decimal());
            return e;
        }
        e.status = byteName<EngineExecutorStatus>(action.actionType - 500);
        e.reason = executorReason(action.reason);
        return e;
    case 6:
        e.kind = EngineJournalKind::Order;
        // Taken from the action type, which holds the status the event was recorded with, not from
        // the order status column, which holds the order's status when the row was written.
        e.status = byteName<EngineOrderStatus>(action.actionType - 600);
        fillOrder(e, action);
        return e;
    default:
        return std::nullopt;
    }
}

} // namespace vexlane
