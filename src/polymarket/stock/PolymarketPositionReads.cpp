#include "polymarket/stock/PolymarketPositionReads.h"

#include <memory>

#include <QHash>
#include <QString>

#include "base/Decimal.h"
#include "base/OrderedMap.h"
#include "polymarket/net/PolymarketDataClient.h"
#include "polymarket/stock/PolyPositionFold.h"
#include "polymarket/stock/PolyVenue.h"

namespace vexlane {

QCoro::Task<QList<StockPositionPtr>>
PolymarketPositionReads::positionsAsync(PolyVenue& venue, CancellationToken cancel)
{
    QList<StockPositionPtr> out;
    if (!venue.wallet || !venue.data)
        co_return out;
    const std::weak_ptr<const int> alive = venue.life;
    const QString wallet = *venue.wallet;
    const ApiResponse<QList<PolyPosition>> open =
        co_await venue.data->fetchPositionsAsync(wallet, PolyVenue::kPositionLimit, cancel);
    if (alive.expired() || !open.isSuccess || !open.data)
        co_return out;
    const ApiResponse<QList<PolyClosedPosition>> closed =
        co_await venue.data->fetchClosedPositionsAsync(wallet, PolyVenue::kPositionLimit, cancel);
    if (alive.expired())
        co_return out;
    QHash<QString, Decimal> realised;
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
