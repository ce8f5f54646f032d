#pragma once

#include <optional>

#include <QString>

#include "api/StockType.h"

namespace vexlane {

/// The display name and logo of each exchange kind, for window titles, tabs and the
/// settings pages. Any thread.
class StockBrand {
public:
    /// "BETDEX", "SX Bet" or "Betfair"; "Polymarket" for Polymarket, any other kind and none.
    static QString name(std::optional<StockType> kind);
    /// Address of the exchange's logo among the program's pictures; Polymarket's for any
    /// kind without one of its own and for none.
    static QString logo(std::optional<StockType> kind);
};

} // namespace vexlane
