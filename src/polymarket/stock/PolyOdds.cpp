#include "polymarket/stock/PolyOdds.h"

namespace vexlane {

std::optional<Decimal> PolyOdds::of(const Decimal& probability)
{
    if (probability <= Decimal(0) || probability >= Decimal(1))
        return std::nullopt;
    return (Decimal(1) / probability).round(6);
}

} // namespace vexlane
