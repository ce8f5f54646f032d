/*
 * Reads the wallet's open and closed positions one after the other and folds the open ones into
 * one row per condition, each carrying the realised result summed from the closed ones. The open
 * read decides which rows exist; the closed read only adds to them. Both requests need m_wallet
 * and m_data, so without either the list is empty.
 */
#include <QPointer>

#include "base/OrderedMap.h"
#include "polymarket/net/PolymarketDataClient.h"
#include "polymarket/stock/PolyPositionFold.h"
#include "polymarket/stock/PolymarketStock.h"
#include "polymarket/stock/PolymarketStock_p.h"

namespace vexlane {

namespace {

using polymarketstock::kPositionLimit;

} // namespace

QCoro::Task<QList<StockPositionPtr>> PolymarketStock::getPositionsAsync(CancellationToken cancel)
{
    QList<StockPositionPtr> out;
    if (!m_wallet || !m_data)
        co_return out;
    QPointer<PolymarketStock> self(this);
    const QString wallet = *m_wallet;
    const ApiResponse<QList<PolyPosition>> open =
        co_await m_data->fetchPositionsAsync(wallet, kPositionLimit, cancel);
    if (!self || !open.isSuccess || !open.data)
        co_return out;
    const ApiResponse<QList<PolyClosedPosition>> closed =
        co_await m_data->fetchClosedPositionsAsync(wallet, kPositionLimit, cancel);
    if (!self)
        co_return out;
    QHash<QString, Decimal> realised;
    // A failed closed read leaves the map empty, so the rows still come out, with a default
    // realised amount.
    if (closed.isSuccess && closed.data) {
        for (const PolyClosedPosition& p : *closed.data) {
            if (p.conditionId)
                realised[*p.conditionId] += p.realizedPnl.value_or(Decimal());
        }
    }
    OrderedMap<QString, PolyPositionFold> folds;
    for (const PolyPosition& p : *open.data) {
        if (!p.conditionId || !p.asset)
            continue;
        folds[*p.conditionId].add(p, *p.asset);
    }
    for (const auto& [conditionId, fold] : folds) {
        if (fold.shown())
            out.append(std::make_shared<StockPosition>(
                fold.toRow(conditionId, realised.value(conditionId))));
    }
    co_return out;
}

} // namespace vexlane
