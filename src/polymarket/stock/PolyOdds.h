#pragma once

#include <optional>

#include "base/Decimal.h"

namespace vexlane {

/// The one rule that turns a Polymarket probability into the decimal odds the model shows.
/// The books, the ladder's rungs, fills, positions, own orders, placements and the flip of a
/// two-outcome market all price through it: the ladder finds book levels, orders and fills
/// on its rungs by exact price, so two roundings of one probability would part them.
namespace PolyOdds {

/// 1 / p to 6 places, halves to even; none outside 0 < p < 1.
std::optional<Decimal> of(const Decimal& probability);

} // namespace PolyOdds

} // namespace vexlane
