#pragma once

#include <optional>

#include <QString>

#include "base/Decimal.h"
#include "engine/prices/EngineTrade.h"

namespace vexlane {

/// The running fill totals of an executor over all its orders.
class EngineExecutorFill {
public:
    /// Average price and size matched so far; both absent before the first fill.
    struct Progress {
        std::optional<Decimal> avgPriceMatched;
        std::optional<Decimal> sizeMatched;

        /// "Progress { AvgPriceMatched = 2.25, SizeMatched = 8 }"; an absent value is empty.
        QString toString() const;

        friend bool operator==(const Progress&, const Progress&) = default;
    };

    const Progress& totals() const { return m_totals; }
    void setTotals(Progress totals) { m_totals = std::move(totals); }

    /// Folds one fill into the totals: the size always becomes present, the average only
    /// while the size is above 0.
    void apply(const EngineTrade& trade);

private:
    Progress m_totals;
};

} // namespace vexlane
