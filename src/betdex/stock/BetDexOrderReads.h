#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "betdex/net/BetDexRestClient.h"
#include "stock/StockLife.h"
#include "stock/StockOrderRecords.h"

namespace vexlane::betdex {

/// The orders of a BetDEX wallet, over the adapter's REST client.
namespace BetDexOrderReads {

/// Most pages of orders read, and orders per page.
constexpr int kOrderPages = 20;
constexpr int kOrderPageSize = 200;

/// The wallet's orders of `statuses`, page by page as the answers count them (at most
/// kOrderPages). A failed page throws InvalidOperationException with the REST text ("Failed to
/// load orders" without one), and the read ends with ObjectDisposedException once `life`, the
/// adapter's, has ended, asking for no page after.
QCoro::Task<QList<StockOrderPtr>> ordersAsync(BetDexRestClient& rest, StockLife::Mark life,
                                              QString walletId, QStringList statuses,
                                              CancellationToken cancel);

} // namespace BetDexOrderReads

} // namespace vexlane::betdex
