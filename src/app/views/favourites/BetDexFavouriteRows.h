#pragma once

#include <QString>
#include <QTimeZone>

#include "api/StockType.h"
#include "stock/StockMarket.h"

class QObject;

namespace vexlane {

class FavouriteItemViewModel;

/// Makes and fills the favourites rows of a BetDex session; the Favourites view shows them
/// with their own row (sport artwork instead of the market icon).
class BetDexFavouriteRows {
public:
    /// A BetDex row for `marketId`, owned by `parent`, when `kind` is BetDex; else null.
    static FavouriteItemViewModel* create(StockType kind, const QString& marketId,
                                          const QTimeZone& zone, QObject* parent);
    /// Gives a BetDex row the sport artwork of `market`; other rows are left alone.
    static void fill(FavouriteItemViewModel& row, const StockMarket& market);
};

} // namespace vexlane
