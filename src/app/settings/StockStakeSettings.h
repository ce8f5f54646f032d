#pragma once

#include <QList>

#include "api/StockType.h"
#include "base/Decimal.h"

namespace vexlane {

/// The stake settings of one exchange kind.
struct StockStakeSettings {
    /// The market window's last stake above zero, and the stake it starts with.
    Decimal defaultStake = Decimal(2);
    /// The quick-stake buttons in the order shown.
    QList<Decimal> stakePresets{Decimal(5), Decimal(10), Decimal(25), Decimal(50), Decimal(100)};

    /// Fresh settings for `kind`: a default stake of 5 on Polymarket and 2 elsewhere, with
    /// the presets 5, 10, 25, 50 and 100.
    static StockStakeSettings defaultsFor(StockType kind);

    friend bool operator==(const StockStakeSettings&, const StockStakeSettings&) = default;
};

} // namespace vexlane
