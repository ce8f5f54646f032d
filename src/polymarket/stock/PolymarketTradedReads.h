#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

struct PolyVenue;

/// The traded volume of Polymarket markets, read from the public trade tape over the venue's
/// order-book and data clients.
namespace PolymarketTradedReads {

/// Volume per outcome and odds of a condition (at most 5000 trades); a two-outcome market
/// counts each trade on both outcomes, at the complementary probability on the other. Empty
/// without an answer; throws ObjectDisposedException once the adapter has ended.
QCoro::Task<QList<StockTradedLevel>> conditionAsync(PolyVenue& venue, QString conditionId,
                                                    CancellationToken cancel);

} // namespace PolymarketTradedReads

} // namespace vexlane
