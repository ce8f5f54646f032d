#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "betfair/net/BetfairRestClient.h"
#include "stock/StockLife.h"
#include "betfair/stock/BetfairBrowseRecords.h"

namespace vexlane {

/// The market browser's reads of Betfair's catalogue over the adapter's REST client, each
/// within the browse's dates and in-play choice. A failed read throws
/// InvalidOperationException with the REST error text; once `life`, the adapter's, has ended,
/// a read that awaits throws ObjectDisposedException after its answer.
namespace BetfairBrowseReads {

/// The browser's market of a catalogue entry; named by its id when it has no name.
BetfairMarket toMarket(const MarketCatalogue& catalogue);
/// The browse's dates and in-play choice as Betfair's market filter.
MarketFilter filter(const BetfairBrowse& browse);

/// Event types, sorted by name ignoring case.
QCoro::Task<QList<BetfairSport>> sportsAsync(BetfairRestClient& rest, StockLife::Mark life,
                                             BetfairBrowse browse, CancellationToken cancel);
/// Countries (Betfair's order) for racing, competitions (by name) otherwise.
QCoro::Task<QList<BetfairGroup>> groupsAsync(BetfairRestClient& rest, StockLife::Mark life,
                                             QString sportId, BetfairBrowse browse,
                                             CancellationToken cancel);
/// The sport's events, of the group only when one is given.
QCoro::Task<QList<BetfairEvent>> eventsAsync(BetfairRestClient& rest, StockLife::Mark life,
                                             QString sportId, BetfairBrowse browse,
                                             std::optional<BetfairGroup> group,
                                             CancellationToken cancel);
/// The markets of the events, asked 100 events at a time.
QCoro::Task<QList<BetfairMarket>> eventMarketsAsync(BetfairRestClient& rest, StockLife::Mark life,
                                                    QStringList eventIds, BetfairBrowse browse,
                                                    CancellationToken cancel);
/// The match-odds market of each event, by event id.
QCoro::Task<OrderedMap<QString, BetfairMarket>>
mainMarketsAsync(BetfairRestClient& rest, StockLife::Mark life, QString sportId,
                 QStringList eventIds, BetfairBrowse browse, CancellationToken cancel);
/// In-play flag and matched amount per market, 100 markets a request.
QCoro::Task<QList<BetfairMarketState>> marketStatesAsync(BetfairRestClient& rest,
                                                         StockLife::Mark life,
                                                         QStringList marketIds,
                                                         CancellationToken cancel);

} // namespace BetfairBrowseReads

} // namespace vexlane
