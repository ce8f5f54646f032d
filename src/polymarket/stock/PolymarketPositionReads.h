#pragma once

#include <QList>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "stock/StockAccountRecords.h"

namespace vexlane {

struct PolyVenue;

/// The Polymarket adapter's positions, read over the venue's data client.
namespace PolymarketPositionReads {

/// One row per market of the wallet's open positions, with what its closed positions
/// realised; empty without a wallet, or when the venue answered with none. A read of either
/// that failed or got no answer throws with the transport's or the venue's text, as does a
/// venue that went while it read.
QCoro::Task<QList<StockPositionPtr>> positionsAsync(PolyVenue& venue, CancellationToken cancel);

} // namespace PolymarketPositionReads

} // namespace vexlane
