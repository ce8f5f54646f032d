#pragma once

#include <QList>

#include "api/StockType.h"

namespace vexlane {

/// The exchange kinds this build offers, for the lists that let the user pick one.
class StockCatalog {
public:
    /// BetDex, Polymarket, Betfair: the kinds with an adapter, in the order the lists show.
    static const QList<StockType>& all();
    /// True when the user has a choice: more than one offered kind other than Kraken.
    static bool hasChoice();
    /// The same rule for the kinds `kinds`.
    static bool hasChoice(const QList<StockType>& kinds);
};

} // namespace vexlane
