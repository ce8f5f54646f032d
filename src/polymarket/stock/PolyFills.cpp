/*
 * Turns a fill, given as shares at a probability, into money figures and then into the two records
 * that report it. Stake, fee and odds are worked out once, in make(); toTrade() and toLeg() copy
 * from its result, so a fill shows the same numbers in the history and under its order.
 */
#include "polymarket/stock/PolyFills.h"

#include "base/Text.h"
#include "polymarket/stock/PolyOdds.h"

namespace vexlane {

StockSide PolyFills::sideOf(QStringView side)
{
    return equalsIgnoreCase(side, u"SELL") ? StockSide::Lay : StockSide::Back;
}

// Five shares at 0.125 come to 0.625, and the half cent goes to the even 0.62.
Decimal PolyFills::stake(const Decimal& shares, const Decimal& probability)
{
    return (shares * probability).round(2, MidpointRounding::ToEven);
}

Decimal PolyFills::fee(const MarketTerms& terms, bool taker, const Decimal& shares,
                       const Decimal& probability)
{
    // A maker under taker-only terms gets a zero rate here, which the next check turns into a zero
    // fee.
    const Decimal rate = terms.takerOnly && !taker ? Decimal() : terms.feeRate;
    if (rate <= Decimal(0) || shares <= Decimal(0) || probability <= Decimal(0) ||
        probability >= Decimal(1))
        return {};
    // 100 shares at rate 0.02 and probability 0.4 pay 100 x 0.02 x 0.4 x 0.6 = 0.48.
    return (shares * rate * probability * (Decimal(1) - probability)).round(2);
}

PolyFill PolyFills::make(QString tradeId, QString orderId, QString marketId, QString runnerId,
                         QString outcomeTitle, QStringView side, const Decimal& probability,
                         const Decimal& shares, bool taker, const MarketTerms& terms,
                         std::optional<QDateTime> matchedAt)
{
    PolyFill fill;
    fill.tradeId = std::move(tradeId);
    fill.orderId = std::move(orderId);
    fill.marketId = std::move(marketId);
    fill.runnerId = std::move(runnerId);
    fill.outcomeTitle = std::move(outcomeTitle);
    fill.side = sideOf(side);
    fill.price = PolyOdds::of(probability).value_or(Decimal());
    fill.size = stake(shares, probability);
    fill.shares = shares;
    fill.fee = fee(terms, taker, shares, probability);
    // The fee is computed either way; this flag lets a reader tell a true zero from unknown terms.
    fill.feeKnown = terms.isKnown;
    fill.isMaker = !taker;
    fill.matchedAt = std::move(matchedAt);
    return fill;
}

StockTrade PolyFills::toTrade(const PolyFill& fill)
{
    StockTrade t;
    t.id = fill.tradeId;
    t.orderId = fill.orderId;
    t.marketId = fill.marketId;
    t.runnerId = fill.runnerId;
    t.runnerTitle = fill.outcomeTitle;
    t.side = fill.side;
    t.price = fill.price;
    t.size = fill.size;
    t.shares = fill.shares;
    t.fee = fill.fee;
    t.feeKnown = fill.feeKnown;
    t.isMaker = fill.isMaker;
    t.time = fill.matchedAt;
    return t;
}

// Unlike toTrade(), drops the order, market and runner ids, the outcome title and the share count.
StockOrderTrade PolyFills::toLeg(const PolyFill& fill)
{
    StockOrderTrade leg;
    leg.id = fill.tradeId;
    leg.side = fill.side;
    leg.price = fill.price;
    leg.size = fill.size;
    leg.fee = fill.fee;
    leg.feeKnown = fill.feeKnown;
    leg.isMaker = fill.isMaker;
    leg.time = fill.matchedAt;
    return leg;
}

} // namespace vexlane
