#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "betdex/net/BetDexRestClient.h"
#include "betdex/stock/BetDexAccount.h"
#include "stock/StockAccountRecords.h"
#include "stock/StockLife.h"

namespace vexlane::betdex {

/// The balances, positions and trade history of a BetDEX wallet, over the adapter's REST
/// client.
namespace BetDexPositionReads {

/// Most market reads of one positions read that run at the same time.
constexpr int kPositionReads = 8;

/// One position per market the wallet holds exposures in (one market read each, at most
/// kPositionReads at a time). Throws InvalidOperationException with the REST text when the
/// positions cannot be read, and ObjectDisposedException once `life`, the adapter's, has
/// ended.
QCoro::Task<QList<StockPositionPtr>> positionsAsync(BetDexRestClient& rest, StockLife::Mark life,
                                                    QString walletId, CancellationToken cancel);
/// The wallet's balances; a failure with the REST text ("Failed to load balances" without
/// one) when the read failed.
QCoro::Task<ApiResponse<QList<StockBalance>>>
balancesAsync(BetDexRestClient& rest, QString walletId, CancellationToken cancel);
/// The wallet's latest trades, at most `limit`. A failed read throws
/// InvalidOperationException with the REST text.
QCoro::Task<QList<StockTradePtr>> tradeHistoryAsync(BetDexRestClient& rest, QString walletId,
                                                    qint32 limit, CancellationToken cancel);

} // namespace BetDexPositionReads

} // namespace vexlane::betdex
