#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "stock/StockDiscoveryRecords.h"

namespace vexlane {

/// The browse side of a Polymarket adapter as the market browser reads it: the categories,
/// the nodes under a category, event or market, and the cached event window. The market
/// sections of an event come through the adapter's own getSectionsAsync. Lets the browser
/// run over a fake adapter in tests and on screens.
class IPolymarketBrowse {
public:
    virtual ~IPolymarketBrowse();

    /// The browse categories in the adapter's fixed order; a category whose tag cannot be
    /// read is left out. Throws when none could be read and a read failed.
    virtual QCoro::Task<QList<PolyCategory>> getCategoriesAsync(CancellationToken cancel) = 0;
    /// The children of the filter's node id under the browse settings; the categories (or,
    /// with search text, the matching events) without one. Read failures throw.
    virtual QCoro::Task<StockNodePage> getNodesAsync(StockMarketFilter filter, PolyBrowse browse,
                                                     CancellationToken cancel) = 0;
    /// Drops the cached event window, so that the next tag request reads the venue again.
    virtual void resetBrowseWindow() = 0;
};

} // namespace vexlane
