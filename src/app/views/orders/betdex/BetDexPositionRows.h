#pragma once

#include <QTimeZone>

class QObject;

namespace vexlane {

class PositionRowViewModel;
struct StockPosition;

/// Makes and fills the Positions rows of BetDex positions (the exposure lines and the
/// sport picture); every other position gets the plain row.
class BetDexPositionRows {
public:
    /// A BetDex row for `position`, owned by `parent`; null for a position of another
    /// exchange.
    static PositionRowViewModel* create(const StockPosition& position, const QTimeZone& zone,
                                        QObject* parent);
    /// Brings a BetDex row up to `position` after the list set the common fields; leaves
    /// other rows alone.
    static void fill(PositionRowViewModel& row, const StockPosition& position);
    /// Whether `position` is a BetDex position: the venue tells only what each outcome's
    /// win would bring, no value or profit, so such a position adds nothing to the totals.
    static bool isExposureOnly(const StockPosition& position);
};

} // namespace vexlane
