#include "app/views/orders/betfair/BetfairHistoryRows.h"

namespace vexlane {

bool BetfairHistoryRows::isBetfair(const QList<StockTradePtr>&)
{
    return false;
}

HistoryNodeViewModel* BetfairHistoryRows::createGroup(const QString&, const QTimeZone&, QObject*)
{
    return nullptr;
}

HistoryNodeViewModel* BetfairHistoryRows::createTrade(const QString&, const StockTrade&,
                                                      const QTimeZone&, QObject*)
{
    return nullptr;
}

void BetfairHistoryRows::fill(HistoryNodeViewModel&, const QList<StockTradePtr>&) {}

} // namespace vexlane
