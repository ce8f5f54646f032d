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
/// realised; empty without a wallet or an answer, or once the venue has gone.
QCoro::Task<QList<StockPositionPtr>> positionsAsync(PolyVenue& venue, CancellationToken cancel);

} // namespace PolymarketPositionReads

} // namespace vexlane
