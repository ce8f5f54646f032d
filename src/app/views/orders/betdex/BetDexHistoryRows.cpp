#include "app/views/orders/betdex/BetDexHistoryRows.h"

namespace vexlane {

bool BetDexHistoryRows::isBetDex(const QList<StockTradePtr>&)
{
    return false;
}

HistoryNodeViewModel* BetDexHistoryRows::createGroup(const QString&, const QTimeZone&, QObject*)
{
    return nullptr;
}

HistoryNodeViewModel* BetDexHistoryRows::createTrade(const QString&, const StockTrade&,
                                                     const QTimeZone&, QObject*)
{
    return nullptr;
}

void BetDexHistoryRows::fill(HistoryNodeViewModel&, const QList<StockTradePtr>&) {}

} // namespace vexlane
