#pragma once

#include <memory>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "stock/IStock.h"

namespace vexlane {

class EngineOrder;

/// The engine's only way to the exchange's orders: places them and reads them back through
/// the logged-in account's adapter. Passes the adapter's answers and failures on unchanged.
class EngineOrderApi {
public:
    explicit EngineOrderApi(std::shared_ptr<IStock> stock = {}) : m_stock(std::move(stock)) {}

    const std::shared_ptr<IStock>& stock() const { return m_stock; }

    /// Sends `order` with its executor's market, runner, reference, side and keep-in-play
    /// flag; gives the adapter's answer (a refusal is an answer, a transport failure throws).
    /// WARNING: places a real order.
    QCoro::Task<StockOrderPtr> placeAsync(const EngineOrder& order, CancellationToken cancel) const;

    /// Reads each bet of `betIds` in turn; an order the exchange cannot find (no answer or an
    /// empty id) is left out. The first failure ends the read and is thrown.
    QCoro::Task<QHash<QString, StockOrderPtr>> currentOrdersAsync(QStringList betIds,
                                                                  CancellationToken cancel) const;

    /// The account's open order that `order` may have become when its placement gave no
    /// clear answer: same market, runner and side as its executor, same price and size, and
    /// not one of `known`. Null when there is none; a failed read is thrown.
    QCoro::Task<StockOrderPtr> findOpenAsync(const EngineOrder& order, QSet<QString> known,
                                             CancellationToken cancel) const;

    friend bool operator==(const EngineOrderApi&, const EngineOrderApi&) = default;

private:
    std::shared_ptr<IStock> m_stock;
};

} // namespace vexlane
