#pragma once

// Files own orders straight into a market window's book, as a drawing's sample orders are:
// the card shows what is given, whatever it showed before.

#include <QString>

#include "app/windows/market/MarketWindowViewModel.h"
#include "app/windows/market/OwnOrderBook.h"
#include "base/Decimal.h"

namespace vexlane {

namespace test {

/// One order as given into the window's market and cards (a Polymarket market adds a copy
/// on the opposite outcome); the window's lists and columns follow.
inline void upsert(MarketWindowViewModel& window, const QString& key, const QString& outcomeId,
                   const QString& outcomeTitle, StockSide side, const Decimal& price,
                   const Decimal& size, const Decimal& remaining, StockOrderStatus status)
{
    OwnOrderReport report;
    report.source = OwnOrderReport::Source::Given;
    report.id = key;
    report.outcomeId = outcomeId;
    report.outcomeTitle = outcomeTitle;
    report.side = side;
    report.price = price;
    report.size = size;
    report.remaining = remaining;
    report.status = status;
    window.lists().book().apply(report);
}

} // namespace test
} // namespace vexlane
