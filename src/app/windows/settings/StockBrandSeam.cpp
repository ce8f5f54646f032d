/*
 * Gives each exchange kind a fixed display name, falling back to the default branch's name, and an
 * empty logo address for every kind.
 */
#include "app/windows/settings/StockBrandSeam.h"

namespace vexlane {

using namespace Qt::StringLiterals;

QString settingsStockName(StockType kind)
{
    switch (kind) {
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

QString settingsStockLogo(StockType)
{
    return QString();
}

} // namespace vexlane
