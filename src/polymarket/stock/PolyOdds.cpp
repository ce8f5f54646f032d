#include "polymarket/stock/PolyOdds.h"

namespace vexlane {

namespace {

/// How far 1 / odds may lie from its tick for the odds to count as listed from it: odds are
/// 1 / p to 6 places, which moves 1 / odds by less than 0.0000005 for odds above 1.
const Decimal kOnTickTolerance = Decimal::fromScaled(1, 6);

} // namespace

std::optional<Decimal> PolyOdds::of(const Decimal& probability)
{
    if (probability <= Decimal(0) || probability >= Decimal(1))
        return std::nullopt;
    return (Decimal(1) / probability).round(6);
}

std::optional<PolyOdds::Probability> PolyOdds::probabilityOf(const Decimal& odds)
{
    if (odds <= Decimal(0))
        return std::nullopt;
    const Decimal p = Decimal(1) / odds;
    const Decimal onTick = p.round(4);
    return Probability{onTick, (p - onTick).abs() < kOnTickTolerance};
}

} // namespace vexlane
