#pragma once

#include "base/Decimal.h"
#include "stock/StockPositionBook.h"

namespace vexlane {

/// Position book of a venue market: closing a position pays the venue's fee.
class PolymarketPositionBook : public StockPositionBook {
public:
    explicit PolymarketPositionBook(Decimal feeRate = {}) : m_feeRate(feeRate) {}

    const Decimal& feeRate() const { return m_feeRate; }
    /// |amount| x rate x p x (1 - p) with p = 1 / price, unrounded; 0 without a rate, for a
    /// zero amount or for a price of 1 or less.
    Decimal fee(const Decimal& amount, const Decimal& price) const override;
    /// The shares a back buys less its stake (`Complementary::winOf`), so that a position
    /// and its mirror on the other outcome agree to the cent at any size.
    Decimal win(const Decimal& size, const Decimal& price) const override;

private:
    Decimal m_feeRate;
};

} // namespace vexlane
