/*
 * Maps an exchange kind to the market browser shown for it; sectionOf() turns a plain number into
 * a kind and hands it to sectionFor().
 */
#include "app/windows/main/MarketsSections.h"

namespace vexlane {

MarketsSections::Section MarketsSections::sectionFor(std::optional<StockType> kind)
{
    if (!kind)
        return NoMarkets;
    switch (*kind) {
    case StockType::BetDex:
        return BetDexMarkets;
    case StockType::Polymarket:
        return PolymarketMarkets;
    case StockType::Betfair:
        return BetfairMarkets;
    default:
        return NoMarkets;
    }
}

MarketsSections::Section MarketsSections::sectionOf(int kind)
{
    // An unknown positive number still reaches the default case there.
    return sectionFor(kind > 0 ? std::optional(static_cast<StockType>(kind)) : std::nullopt);
}

} // namespace vexlane
