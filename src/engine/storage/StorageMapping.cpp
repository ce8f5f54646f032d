/*
 * Copies the current state of markets, tasks, workers, executors, orders and trades into plain row
 * values for the store, and turns a trade row back into a trade. The functions keep no state and
 * write nothing themselves, so a row is a snapshot that does not follow later changes to its
 * object. Apart from the trade row, a row starts with its defaults and is filled member by member,
 * so a new member that is not assigned here still compiles and is stored with its default.
 */
#include "engine/storage/StorageMapping.h"

#include "engine/executors/EngineExecutor.h"
#include "engine/markets/EngineMarket.h"
#include "engine/orders/EngineOrder.h"
#include "engine/prices/EngineTrade.h"
#include "engine/tasks/EngineTask.h"
#include "engine/workers/EngineWorker.h"

namespace vexlane {

StoredMarket StorageMapping::toStored(const EngineMarket& market, StockType stock)
{
    // The exchange model is dereferenced without a check, so the market must already hold one.
    const StockMarket& m = *market.market();
    StoredMarket row;
    row.id = market.rowId;
    row.stock = stock;
    row.marketId = m.id;
    row.name = m.name;
    row.eventId = m.eventId;
    row.eventName = m.eventName;
    // The exchange model holds absent texts as empty ones.
    if (!m.sportId.isEmpty())
        row.sportId = m.sportId;
    if (!m.sportName.isEmpty())
        row.sportName = m.sportName;
    if (!m.gameId.isEmpty())
        row.gameId = m.gameId;
    row.state = m.state;
    row.inPlay = m.inPlay;
    // A market without a start time leaves the member absent, which is stored as NULL.
    if (m.startTime)
        row.startAt = m.startTime->toUTC();
    row.liveAt = market.liveAt;
    // The position follows the model's runner order: three runners get 0, 1 and 2.
    qint32 order = 0;
    for (const StockRunnerPtr& runner : m.runners())
        row.runners.append(StoredRunner{runner->id, runner->title, order++});
    return row;
}

StoredTask StorageMapping::toStored(const EngineTask& task)
{
    StoredTask row;
    row.id = task.id;
    row.stock = task.context().stockType;
    row.account = task.context().account;
    row.type = task.type();
    row.name = task.name;
    row.status = task.status();
    row.stopReason = task.stopReason();
    row.isActive = task.isActive();
    row.setting = task.serializeSetting();
    row.dateCreated = task.dateCreated;
    row.closedAt = task.closedAt;
    return row;
}

StoredWorker StorageMapping::toStored(const EngineWorker& worker)
{
    StoredWorker row;
    row.id = worker.id;
    row.taskId = worker.taskId();
    row.marketRowId = worker.marketRowId;
    row.marketId = worker.marketId();
    row.status = worker.status();
    row.reason = worker.reason();
    // Derived from the status rather than kept separately, so the two columns of one row agree.
    row.isActive = !isTerminal(worker.status());
    row.pnl = worker.pnl;
    row.closedAt = worker.closedAt;
    row.scope = worker.serializeScope();
    row.setting = worker.serializeSetting();
    return row;
}

StoredExecutor StorageMapping::toStored(const EngineExecutor& executor)
{
    StoredExecutor row;
    row.id = executor.id();
    const std::shared_ptr<EngineWorker> worker = executor.worker();
    // An executor whose worker is gone still gives a row, with 0 as its worker id.
    row.workerId = worker ? worker->id : 0;
    row.marketId = executor.marketId;
    row.runnerId = executor.runnerId;
    row.type = executor.type();
    row.role = executor.role();
    row.setting = executor.serializeSetting();
    row.keepInPlay = executor.keepInPlay;
    row.side = executor.side;
    row.price = executor.price;
    row.size = executor.size;
    row.avgPriceMatched = executor.fill().totals().avgPriceMatched;
    row.sizeMatched = executor.fill().totals().sizeMatched;
    row.status = executor.status();
    row.reason = executor.reason();
    row.createdAt = executor.createdAt;
    row.reopenedFrom = executor.reopenedFrom();
    return row;
}

// The row's trades stay empty, so it compares unequal to a loaded row of the same order that has
// fills.
StoredOrder StorageMapping::toStored(const EngineOrder& order)
{
    StoredOrder row;
    row.id = order.id;
    row.executorId = order.executorId;
    row.betId = order.betId();
    row.venueOrderId = order.venueOrderId;
    row.status = order.status;
    row.price = order.price;
    row.size = order.size;
    row.avgPriceMatched = order.avgPriceMatched;
    row.sizeMatched = order.sizeMatched;
    row.sizeRemaining = order.sizeRemaining;
    row.sizeCancelled = order.sizeCancelled;
    row.error = order.error;
    row.rejectCode = order.rejectCode;
    row.placedAt = order.placedAt;
    return row;
}

StoredTrade StorageMapping::toStored(const EngineTrade& trade)
{
    // The values are matched by position to StoredTrade's members. Price and size share a type, as
    // do the two ids, so reordering that struct would swap them here without a compile error.
    return StoredTrade{trade.id, trade.orderId, trade.tradeId, trade.time, trade.price, trade.size};
}

// Assigns by name, so member order does not matter in this direction.
EngineTrade StorageMapping::toTrade(const StoredTrade& row)
{
    EngineTrade trade;
    trade.id = row.id;
    trade.orderId = row.orderId;
    trade.tradeId = row.tradeId;
    trade.time = row.time;
    trade.size = row.size;
    trade.price = row.price;
    return trade;
}

} // namespace vexlane
