/*
 * Holds the one name table of the exchange kinds, built on first use.
 */
#include "api/StockType.h"

namespace vexlane {

// The argument only selects the overload.
const EnumNames<StockType>& enumNames(StockType)
{
    static const EnumNames<StockType> names{
        {StockType::BetDex, u"BetDex"},         {StockType::BetSx, u"BetSx"},
        {StockType::Polymarket, u"Polymarket"}, {StockType::Kraken, u"Kraken"},
        {StockType::Betfair, u"Betfair"},
    };
    return names;
}

} // namespace vexlane
