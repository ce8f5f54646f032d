/*
 * Looks up an exchange's display name and its logo address, each in a switch of its own that
 * answers with Polymarket for none and for unlisted kinds.
 */
#include "app/windows/main/StockBrand.h"

namespace vexlane {

using namespace Qt::StringLiterals;

QString StockBrand::name(std::optional<StockType> kind)
{
    switch (kind.value_or(StockType::Polymarket)) {
    case StockType::BetDex:
        return u"BETDEX"_s;
    case StockType::BetSx:
        return u"SX Bet"_s;
    case StockType::Betfair:
        return u"Betfair"_s;
    default:
        return u"Polymarket"_s;
    }
}

QString StockBrand::logo(std::optional<StockType> kind)
{
    // SX Bet has a name above but no case here, so it gets Polymarket's logo.
    switch (kind.value_or(StockType::Polymarket)) {
    case StockType::BetDex:
        return u"qrc:/Vexlane/App/assets/Stocks/betdex-logo.svg"_s;
    case StockType::Betfair:
        return u"qrc:/Vexlane/App/assets/Stocks/betfair-logo.svg"_s;
    default:
        return u"qrc:/Vexlane/App/assets/Stocks/polymarket-logo.svg"_s;
    }
}

} // namespace vexlane
