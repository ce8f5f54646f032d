/*
 * Turns order events into single log lines: a placement at info level, a refusal or failure at
 * warning level.
 */
#include "engine/journal/LogEngineNotifier.h"

#include "engine/executors/EngineExecutor.h"
#include "engine/orders/EngineOrder.h"

namespace vexlane {

LogEngineNotifier::LogEngineNotifier(Logger logger) : m_logger(std::move(logger)) {}

void LogEngineNotifier::orderPlaced(const EngineExecutor& executor, const EngineOrder& order)
{
    m_logger.info(u"[Engine] Order {0} placed: {1} {2} x {3} on {4}/{5}", order.betId(),
                  executor.side, order.price, order.size, executor.marketId, executor.runnerId);
}

void LogEngineNotifier::orderRejected(const EngineExecutor& executor, const EngineOrder& order,
                                      const QString& error)
{
    // Leaves out the bet id that a placement logs: the order is told by its side, price, size,
    // market and runner, with the error text last.
    m_logger.warn(u"[Engine] Order rejected: {0} {1} x {2} on {3}/{4}: {5}", executor.side,
                  order.price, order.size, executor.marketId, executor.runnerId, error);
}

} // namespace vexlane
