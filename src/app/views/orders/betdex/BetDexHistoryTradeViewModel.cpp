/*
 * Sets up a childless history line through the base class and words its side in betting terms.
 */
#include "app/views/orders/betdex/BetDexHistoryTradeViewModel.h"

namespace vexlane {

using namespace Qt::StringLiterals;

BetDexHistoryTradeViewModel::BetDexHistoryTradeViewModel(QString marketId, QTimeZone zone,
                                                         QObject* parent)
    : HistoryNodeViewModel(false, std::move(marketId), std::move(zone), parent)
{
}

BetDexHistoryTradeViewModel::~BetDexHistoryTradeViewModel() = default;

QString BetDexHistoryTradeViewModel::sideText() const
{
    // Any side other than Lay reads as "BACK".
    return side() == StockSide::Lay ? u"LAY"_s : u"BACK"_s;
}

} // namespace vexlane
