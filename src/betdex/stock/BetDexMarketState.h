#pragma once

#include <optional>

#include <QString>

#include "betdex/net/BetDexEnums.h"
#include "stock/StockEnums.h"

namespace vexlane::betdex {

/// The neutral state of a BetDEX market from its status and suspended flag. Closed is kept
/// for the statuses a market never leaves for Open again: Settling, Settled, Voiding, Voided
/// and Closed (and no status at all). Initializing, Locking and Locked pause trading on a
/// market that may still open (a new market, a lock lifted when the event goes in play or
/// its lock time moves): they read as Suspended, so that nothing that keys on Closed (the
/// favourites' clean-up) takes such a market for settled.
StockMarketState marketState(std::optional<Status> status, std::optional<bool> suspended);
/// The same for the stream's status text, which must name a status exactly ("Open").
StockMarketState marketState(const std::optional<QString>& status, std::optional<bool> suspended);

} // namespace vexlane::betdex
