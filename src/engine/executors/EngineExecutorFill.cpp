/*
 * Keeps a size-weighted average price and the total size matched as fills arrive one by one.
 */
#include "engine/executors/EngineExecutorFill.h"

namespace vexlane {

namespace {

QString text(const std::optional<Decimal>& value)
{
    return value ? value->toString() : QString();
}

} // namespace

QString EngineExecutorFill::Progress::toString() const
{
    return QStringLiteral("Progress { AvgPriceMatched = ") + text(avgPriceMatched) +
           QStringLiteral(", SizeMatched = ") + text(sizeMatched) + QStringLiteral(" }");
}

// With 4 matched at 2.00, a fill of 4 at 2.50 gives a notional of 18 over 8, so the average
// becomes 2.25.
void EngineExecutorFill::apply(const EngineTrade& trade)
{
    const Decimal matched = m_totals.sizeMatched.value_or(Decimal());
    const Decimal average = m_totals.avgPriceMatched.value_or(Decimal());
    const Decimal newMatched = matched + trade.size;
    const Decimal notional = matched * average + trade.size * trade.price;
    Progress next;
    // A total of 0 leaves the average absent and avoids a division by zero.
    if (newMatched > Decimal())
        next.avgPriceMatched = notional / newMatched;
    next.sizeMatched = newMatched;
    m_totals = std::move(next);
}

} // namespace vexlane
