/*
 * Keeps the offered exchange kinds in one shared list and decides from such a list whether there
 * is anything to pick.
 */
#include "api/StockCatalog.h"

#include <algorithm>

namespace vexlane {

const QList<StockType>& StockCatalog::all()
{
    static const QList<StockType> kinds{StockType::BetDex, StockType::Polymarket,
                                        StockType::Betfair};
    return kinds;
}

bool StockCatalog::hasChoice()
{
    return hasChoice(all());
}

bool StockCatalog::hasChoice(const QList<StockType>& kinds)
{
    // Kraken with BetDex counts 1, so no choice.
    return std::count_if(kinds.cbegin(), kinds.cend(),
                         [](StockType kind) { return kind != StockType::Kraken; }) > 1;
}

} // namespace vexlane
