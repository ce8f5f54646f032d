#pragma once

#include <optional>

#include "base/Decimal.h"

namespace vexlane {

/// The one rule that turns a Polymarket probability into the decimal odds the model shows,
/// and the one that reads odds back as the venue's probability. The books, the ladder's
/// rungs, fills, positions, own orders, placements and the flip of a two-outcome market all
/// price through `of`: the ladder finds book levels, orders and fills on its rungs by exact
/// price, so two roundings of one probability would part them. The flip, the winnings of a
/// back and the terms check of a listed order read odds back through `probabilityOf`.
namespace PolyOdds {

/// 1 / p to 6 places, halves to even; none outside 0 < p < 1.
std::optional<Decimal> of(const Decimal& probability);

/// Odds read back as the venue's probability.
struct Probability {
    /// 1 / odds on the finest tick (4 places), halves to even.
    Decimal value;
    /// 1 / odds lies less than 0.000001 from `value`: the odds are those `of` gives for a
    /// probability on the venue's ticks.
    bool onTick = false;
};

/// The probability of `odds`; none for odds of 0 or less.
std::optional<Probability> probabilityOf(const Decimal& odds);

} // namespace PolyOdds

} // namespace vexlane
