#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "stock/StockOrderRecords.h"

namespace vexlane {

class PolyMarketOpening;
struct PolyVenue;

/// The Polymarket adapter's reads of its own orders over the order-book client, each shown
/// on the runner that shows it, in odds and stakes; `opening` gives the markets' legs. Once
/// the venue has gone they throw ObjectDisposedException.
namespace PolymarketOrderReads {

/// One order; an empty id (code NOT_FOUND) when the venue answers that it has no such order.
/// Throws InvalidOperationException without a session and HttpRequestException for a read
/// that failed.
QCoro::Task<StockOrderPtr> orderAsync(PolyVenue& venue, PolyMarketOpening& opening, QString orderId,
                                      CancellationToken cancel);
/// The open orders; empty without a session. A read that failed throws
/// HttpRequestException.
QCoro::Task<QList<StockOrderPtr>> openOrdersAsync(PolyVenue& venue, PolyMarketOpening& opening,
                                                  CancellationToken cancel);

} // namespace PolymarketOrderReads

} // namespace vexlane
