#pragma once

#include "base/Decimal.h"
#include "stock/StockPositionLeg.h"

namespace vexlane {

/// Prices and sizes of one outcome of a two-outcome market seen on the other outcome:
/// backing one outcome at odds o is laying the other at the complementary odds.
struct Complementary {
    /// Only odds above 1 have a complement.
    static bool canFlip(const Decimal& odds) { return odds > Decimal(1); }
    /// The other outcome's odds, to 6 places: 1 / (1 - 1/o) taken from the 4-place price
    /// grid when the complement lies on it, else o / (o - 1). Throws
    /// ArgumentOutOfRangeException for odds of 1 or less, which have no complement.
    static Decimal flipPrice(const Decimal& odds);
    /// What a back of `size` at `odds` wins: the shares it buys less the stake. Odds of a
    /// probability p on the 4-place price grid (1/p rounded) win size x (1 - p) / p, as the
    /// shares bought at p do; any other odds win size x (odds - 1). Unrounded.
    static Decimal winOf(const Decimal& size, const Decimal& odds);
    /// The stake on the other outcome with the same payoff: what the size wins (`winOf`).
    static Decimal flipSize(const Decimal& size, const Decimal& odds);
    /// The leg as seen on the other outcome: side turned, price and size flipped, cost kept.
    static StockPositionLeg flip(const StockPositionLeg& leg);
};

/// 1 / p: decimal odds from a probability. Throws ArgumentOutOfRangeException for p = 0,
/// naming `what`, instead of failing inside the division.
Decimal inverseOf(const Decimal& p, const char* what);

} // namespace vexlane
