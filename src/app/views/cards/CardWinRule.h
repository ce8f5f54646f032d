#pragma once

#include <functional>

#include "base/Decimal.h"

namespace vexlane {

/// What a back of `size` at `price` (above 1) wins as the market's position book counts it
/// (a venue that trades in shares wins the shares bought less the stake). A card given the
/// market's rule shows the figure its position shows, to the cent.
using CardWinRule = std::function<Decimal(const Decimal& size, const Decimal& price)>;

/// `rule`'s win, or size × (price − 1) without one.
inline Decimal cardWin(const CardWinRule& rule, const Decimal& size, const Decimal& price)
{
    return rule ? rule(size, price) : size * (price - Decimal(1));
}

} // namespace vexlane
