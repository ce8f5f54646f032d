#pragma once

#include <QtGlobal>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/prices/EnginePrice.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// What a worker drives of each of its executors: one order flow of one side of the
/// worker's runner. The worker keeps the executor's price view current and hands it the
/// order updates of its market.
class EngineExecutor {
public:
    virtual ~EngineExecutor();
    EngineExecutor(const EngineExecutor&) = delete;
    EngineExecutor& operator=(const EngineExecutor&) = delete;

    /// The executor's row id; 0 until stored.
    virtual qint64 id() const = 0;
    virtual EngineExecutorRole role() const = 0;

    /// The executor's own copy of the worker's price.
    EnginePrice& priceView() { return m_priceView; }
    const EnginePrice& priceView() const { return m_priceView; }

    /// Starts the executor's loops.
    virtual void start() = 0;
    /// Posts one wake-up signal to the executor's process queue.
    virtual void wake() = 0;
    /// Posts an order update of the worker's market to the executor's order queue; the
    /// executor decides whether the order is its own.
    virtual void postOrder(const StockOrderUpdate& update) = 0;
    /// Freezes the executor's status changes.
    virtual void halt() = 0;

    /// Brings the executor's orders in line with the exchange (a resumed worker).
    virtual QCoro::Task<void> reconcileAsync(CancellationToken cancel) = 0;
    /// Engine stop: ends the executor's work and saves it, leaving its status as it is.
    virtual QCoro::Task<void> shutdownAsync() = 0;
    /// The worker finished: cancels what is still working and ends the executor.
    virtual QCoro::Task<void> closeAsync(CancellationToken cancel) = 0;

protected:
    EngineExecutor() = default;

private:
    EnginePrice m_priceView;
};

} // namespace vexlane
