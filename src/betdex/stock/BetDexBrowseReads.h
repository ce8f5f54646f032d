#pragma once

#include <memory>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "betdex/net/BetDexRestClient.h"
#include "betdex/stock/BetDexCatalogue.h"
#include "stock/StockDiscoveryRecords.h"
#include "stock/StockLadder.h"
#include "stock/StockLife.h"
#include "stock/StockMarketSection.h"

namespace vexlane::betdex {

/// The market browser's reads of BetDEX's catalogue, over the adapter's REST client. A read
/// that awaits more than once checks `life`, the adapter's, after every answer: once the
/// adapter has ended the read throws ObjectDisposedException.
namespace BetDexBrowseReads {

/// Most pages read per category of the catalogue and per event of the sections.
constexpr int kBrowsePages = 20;
constexpr int kBrowsePageSize = 200;

/// The market's price ladder; null without one.
QCoro::Task<std::shared_ptr<const StockLadder>>
ladderAsync(BetDexRestClient& rest, QString marketId, CancellationToken cancel);
/// Every category's active events, as the browser's catalogue. A failed read throws
/// InvalidOperationException with the REST text.
QCoro::Task<BetDexCatalogPtr> catalogAsync(BetDexRestClient& rest, StockLife::Mark life,
                                           CancellationToken cancel);
/// The event's open markets in titled sections. A failed read throws
/// InvalidOperationException with the REST text.
QCoro::Task<QList<StockMarketSection>> sectionsAsync(BetDexRestClient& rest, StockLife::Mark life,
                                                     QString eventId, CancellationToken cancel);
/// One page of markets after the filter (a node id names a category whose active events the
/// page covers); empty when nothing matches or a read fails.
QCoro::Task<StockMarketPage> marketPageAsync(BetDexRestClient& rest, StockLife::Mark life,
                                             StockMarketFilter filter, CancellationToken cancel);

} // namespace BetDexBrowseReads

} // namespace vexlane::betdex
