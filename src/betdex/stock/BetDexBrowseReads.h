#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "betdex/net/BetDexRestClient.h"
#include "betdex/stock/BetDexCatalogue.h"
#include "stock/StockDiscoveryRecords.h"
#include "stock/StockLadder.h"
#include "stock/StockMarketSection.h"

namespace vexlane::betdex {

/// The market browser's reads of BetDEX's catalogue, over the adapter's REST client. A read
/// that pages checks `owner`, the adapter that owns the client, after every answer: once it
/// is gone the read throws ObjectDisposedException (the market page reads come back empty).
namespace BetDexBrowseReads {

/// Most pages read per category of the catalogue and per event of the sections.
constexpr int kBrowsePages = 20;
constexpr int kBrowsePageSize = 200;

/// The market's price ladder; null without one.
QCoro::Task<std::shared_ptr<const StockLadder>>
ladderAsync(BetDexRestClient& rest, QString marketId, CancellationToken cancel);
/// Every category's active events, as the browser's catalogue. A failed read throws
/// InvalidOperationException with the REST text.
QCoro::Task<BetDexCatalogPtr> catalogAsync(BetDexRestClient& rest, const QObject& owner,
                                           CancellationToken cancel);
/// The event's open markets in titled sections. A failed read throws
/// InvalidOperationException with the REST text.
QCoro::Task<QList<StockMarketSection>> sectionsAsync(BetDexRestClient& rest, const QObject& owner,
                                                     QString eventId, CancellationToken cancel);
/// One page of markets after the filter (a node id names a category whose active events the
/// page covers); empty when nothing matches or a read fails.
QCoro::Task<StockMarketPage> marketPageAsync(BetDexRestClient& rest, const QObject& owner,
                                             StockMarketFilter filter, CancellationToken cancel);

} // namespace BetDexBrowseReads

} // namespace vexlane::betdex
