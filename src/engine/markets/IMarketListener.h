#pragma once

#include "stock/StockMarket.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// Receives the updates of one market. Each call only queues the update and returns.
class IMarketListener {
public:
    virtual ~IMarketListener() = default;

    /// The market as the state poller read it.
    virtual void onMarket(const StockMarketPtr& market) = 0;
    virtual void onPrice(const StockPriceUpdate& update) = 0;
    virtual void onOrder(const StockOrderUpdate& update) = 0;

protected:
    IMarketListener() = default;
    IMarketListener(const IMarketListener&) = default;
    IMarketListener& operator=(const IMarketListener&) = default;
};

} // namespace vexlane
