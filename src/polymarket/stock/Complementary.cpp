#include "polymarket/stock/Complementary.h"

#include "base/Error.h"
#include "polymarket/stock/PolyOdds.h"

namespace vexlane {

Decimal inverseOf(const Decimal& p, const char* what)
{
    if (p.isZero())
        throw ArgumentOutOfRangeException(QString::fromLatin1(what) +
                                          QStringLiteral(" is 0 and has no inverse."));
    return Decimal(1) / p;
}

Decimal Complementary::flipPrice(const Decimal& odds)
{
    if (!canFlip(odds))
        throw ArgumentOutOfRangeException(QStringLiteral("Odds of ") + odds.toString() +
                                          QStringLiteral(" have no complement: odds must be "
                                                         "above 1."));
    // A complement of 1 (odds of a million and more) is odds of 1.
    const std::optional<PolyOdds::Probability> p = PolyOdds::probabilityOf(odds);
    if (p && p->onTick && p->value < Decimal(1))
        return PolyOdds::of(Decimal(1) - p->value).value_or(Decimal(1));
    return (odds / (odds - Decimal(1))).round(6);
}

Decimal Complementary::winOf(const Decimal& size, const Decimal& odds)
{
    // Venue odds are 1/p rounded to 6 places: size x (odds - 1) is off by that rounding,
    // which on a large stake is cents, and the two outcomes of a market would disagree.
    const std::optional<PolyOdds::Probability> p = PolyOdds::probabilityOf(odds);
    if (p && p->onTick && p->value > Decimal(0))
        return size * (Decimal(1) - p->value) / p->value;
    return size * (odds - Decimal(1));
}

Decimal Complementary::flipSize(const Decimal& size, const Decimal& odds)
{
    return winOf(size, odds);
}

StockPositionLeg Complementary::flip(const StockPositionLeg& leg)
{
    StockPositionLeg out;
    out.side = leg.isLay() ? StockSide::Back : StockSide::Lay;
    out.price = flipPrice(leg.price);
    out.size = flipSize(leg.size, leg.price);
    out.cost = leg.cost;
    return out;
}

} // namespace vexlane
