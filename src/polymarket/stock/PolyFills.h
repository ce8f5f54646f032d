#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "base/Decimal.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "stock/StockAccountRecords.h"
#include "stock/StockEnums.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// Fill arithmetic shared by the order replies, the trade history and the user channel.
namespace PolyFills {

/// Lay for "SELL" in any letter case, back for anything else.
StockSide sideOf(QStringView side);
/// Shares as money: shares x p to the cent, halves to even.
Decimal stake(const Decimal& shares, const Decimal& probability);
/// shares x rate x p x (1 - p) to the cent; a maker fill under taker-only terms, and
/// fills outside 0 < p < 1 or without shares, pay nothing.
Decimal fee(const MarketTerms& terms, bool taker, const Decimal& shares,
            const Decimal& probability);
/// One own fill: its odds (0 where the probability has none), stake and fee by `terms`.
PolyFill make(QString tradeId, QString orderId, QString marketId, QString runnerId,
              QString outcomeTitle, QStringView side, const Decimal& probability,
              const Decimal& shares, bool taker, const MarketTerms& terms,
              std::optional<QDateTime> matchedAt);

/// The fill as a trade of the history.
StockTrade toTrade(const PolyFill& fill);
/// The fill as a trade of its order.
StockOrderTrade toLeg(const PolyFill& fill);

} // namespace PolyFills

} // namespace vexlane
