#pragma once

#include <QTimeZone>

class QObject;

namespace vexlane {

class PositionRowViewModel;
struct StockPosition;

/// Makes and fills the Positions rows of Betfair positions (the runner exposure lines);
/// every other position gets the plain row.
class BetfairPositionRows {
public:
    /// A Betfair row for `position`, owned by `parent`; null for a position of another
    /// exchange.
    static PositionRowViewModel* create(const StockPosition& position, const QTimeZone& zone,
                                        QObject* parent);
    /// Brings a Betfair row up to `position` after the list set the common fields; leaves
    /// other rows alone.
    static void fill(PositionRowViewModel& row, const StockPosition& position);
};

} // namespace vexlane
