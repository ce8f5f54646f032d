#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "betfair/stock/BetfairBrowseRecords.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// The reads of Betfair's market browser: what the Markets tab lists and the live scores of
/// the events it shows. The Betfair adapter answers them from the exchange; the browser's
/// tests put a fake in its place. Every list read throws the exchange's error text when it
/// fails; the score read answers an empty list instead.
class IBetfairBrowse {
public:
    virtual ~IBetfairBrowse();

    /// Event types, sorted by name ignoring case.
    virtual QCoro::Task<QList<BetfairSport>> getSportsAsync(BetfairBrowse browse,
                                                            CancellationToken cancel = {}) = 0;
    /// Countries (Betfair's order) for racing, competitions (by name) otherwise.
    virtual QCoro::Task<QList<BetfairGroup>> getGroupsAsync(QString sportId, BetfairBrowse browse,
                                                            CancellationToken cancel = {}) = 0;
    /// The events of a sport, of one group when `group` is given.
    virtual QCoro::Task<QList<BetfairEvent>> getEventsAsync(QString sportId, BetfairBrowse browse,
                                                            std::optional<BetfairGroup> group,
                                                            CancellationToken cancel = {}) = 0;
    /// The markets of the events.
    virtual QCoro::Task<QList<BetfairMarket>>
    getEventMarketsAsync(QStringList eventIds, BetfairBrowse browse,
                         CancellationToken cancel = {}) = 0;
    /// The match-odds market of each event, by event id.
    virtual QCoro::Task<OrderedMap<QString, BetfairMarket>>
    getMainMarketsAsync(QString sportId, QStringList eventIds, BetfairBrowse browse,
                        CancellationToken cancel = {}) = 0;
    /// In-play flag and matched amount per market.
    virtual QCoro::Task<QList<BetfairMarketState>>
    getMarketStatesAsync(QStringList marketIds, CancellationToken cancel = {}) = 0;
    /// The games' live scores now; empty when the read fails.
    virtual QCoro::Task<QList<StockGameUpdate>> getGamesAsync(QStringList gameIds,
                                                              CancellationToken cancel = {}) = 0;
    /// The account currency read at login ("GBP", "EUR"...); none before.
    virtual const std::optional<QString>& currency() const = 0;
};

} // namespace vexlane
