#pragma once

#include <QList>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "betfair/net/BetfairRestClient.h"
#include "stock/StockLife.h"
#include "stock/StockAccountRecords.h"

namespace vexlane {

/// The Betfair adapter's positions and settled history, read over its REST client; a failed
/// read of the bets throws "Betfair: " + code. Once `life`, the adapter's, has ended, a read
/// throws ObjectDisposedException after its answer.
namespace BetfairPositionReads {

/// Matched-size-weighted average matched price, 2 places (halves to even); 0 for none.
Decimal averagePrice(const QList<const CurrentOrderSummary*>& orders);

/// One BetfairPosition per market with matched bets among `current` (the account's current
/// bets), with one exposure per runner line: its names, its matched stakes and prices, and
/// its profit if it wins as Betfair reports it (not known when a market's read failed).
QCoro::Task<QList<StockPositionPtr>> positionsAsync(BetfairRestClient& rest, StockLife::Mark life,
                                                    QList<CurrentOrderSummary> current,
                                                    CancellationToken cancel);

/// Settled bets as BetfairTrade rows with their market's commission, newest first; `limit`
/// is the count asked for (at least 1, at most one page). A market whose commission cannot
/// be read is logged to `logger` and its rows carry none.
QCoro::Task<QList<StockTradePtr>> tradeHistoryAsync(BetfairRestClient& rest, StockLife::Mark life,
                                                    Logger logger, qint32 limit,
                                                    CancellationToken cancel);

} // namespace BetfairPositionReads

} // namespace vexlane
