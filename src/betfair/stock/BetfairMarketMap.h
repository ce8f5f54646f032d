#pragma once

#include <optional>

#include <QString>

#include "betfair/net/BetfairBookRecords.h"
#include "betfair/net/BetfairCatalogueRecords.h"
#include "stock/StockEnums.h"
#include "stock/StockMarket.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// Translation of Betfair's markets into the exchange-neutral model: a market's state, a
/// catalogue entry with its book, and a book as a price snapshot.
namespace BetfairMarketMap {

/// "OPEN" and "SUSPENDED" (exactly); anything else, and none, is closed.
StockMarketState toState(const std::optional<QString>& status);
/// The market with its runners in Betfair's sort order; state from the book when there is
/// one, else open and not in play.
StockMarketPtr toStockMarket(const MarketCatalogue& catalogue,
                             const std::optional<MarketBook>& book);
/// The whole book as a snapshot update (sizes as Betfair gives them). A runner without
/// offers is named by an empty level, so that its old offers are cleared too.
StockPriceUpdate snapshot(const QString& marketId, const MarketBook& book);
/// An empty level of a runner: a snapshot clears the book of every runner it names, and
/// removing a level that is not there changes nothing else.
StockPriceLevel clearing(const QString& runnerId);

} // namespace BetfairMarketMap

} // namespace vexlane
