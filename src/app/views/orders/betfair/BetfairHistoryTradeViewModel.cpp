/*
 * Reuses the shared history node for a single bet and changes only the words for its side. There
 * is no third text: whatever is not Back reads as a lay.
 */
#include "app/views/orders/betfair/BetfairHistoryTradeViewModel.h"

namespace vexlane {

using namespace Qt::StringLiterals;

BetfairHistoryTradeViewModel::BetfairHistoryTradeViewModel(QString marketId, QTimeZone zone,
                                                           QObject* parent)
    : HistoryNodeViewModel(false, std::move(marketId), std::move(zone), parent)
{
}

BetfairHistoryTradeViewModel::~BetfairHistoryTradeViewModel() = default;

QString BetfairHistoryTradeViewModel::sideText() const
{
    return side() == StockSide::Back ? u"BACK"_s : u"LAY"_s;
}

} // namespace vexlane
