/*
 * Picks the row type by exchange kind and later passes the market's sport to it. Both functions
 * are stateless, and a null from the first tells the caller to make a plain row.
 */
#include "app/views/favourites/BetDexFavouriteRows.h"

#include "app/views/favourites/BetDexFavouriteItemViewModel.h"

namespace vexlane {

FavouriteItemViewModel* BetDexFavouriteRows::create(StockType kind, const QString& marketId,
                                                    const QTimeZone& zone, QObject* parent)
{
    if (kind != StockType::BetDex)
        return nullptr;
    return new BetDexFavouriteItemViewModel(marketId, zone, parent);
}

void BetDexFavouriteRows::fill(FavouriteItemViewModel& row, const StockMarket& market)
{
    if (auto* betDex = qobject_cast<BetDexFavouriteItemViewModel*>(&row))
        betDex->setSport(market.sportId, market.sportName);
}

} // namespace vexlane
