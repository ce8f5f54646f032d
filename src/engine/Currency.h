#pragma once

#include <QString>

#include "base/Decimal.h"

namespace vexlane {

/// The money the engine trades in and the smallest size it places in one order. Compared
/// by value: texts exactly, MinBetSize numerically (1 equals 1.0).
struct Currency {
    QString code;
    QString symbol;
    Decimal minBetSize;

    /// "pUSD", "$", a minimum of 1 (scale 0): what the automation gives every engine.
    static const Currency& defaultCurrency();
    /// "Currency { Code = pUSD, Symbol = $, MinBetSize = 1 }".
    QString toString() const;

    friend bool operator==(const Currency&, const Currency&) = default;
};

} // namespace vexlane
