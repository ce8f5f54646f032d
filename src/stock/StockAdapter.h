#pragma once

#include <utility>

#include "stock/BetStock.h"

namespace vexlane {

/// An exchange adapter as it is made: `Adapter` (a BetStock) whose life ends before any of its
/// members goes. The most derived destructor runs first, so this one ends the life while
/// every member of `Adapter` (its clients among them) still stands, and a read woken by a
/// client's teardown finds the adapter gone. BetStock stays abstract until this class
/// completes it: an adapter made any other way does not compile, so none can forget the
/// order.
///
///     std::shared_ptr<BetfairStock> stock = std::make_shared<StockAdapter<BetfairStock>>(options);
template <typename Adapter> class StockAdapter final : public Adapter {
public:
    using Adapter::Adapter;
    ~StockAdapter() override { this->endLife(); }

private:
    void madeAsStockAdapter() final {}
};

} // namespace vexlane
