#pragma once

#include <QString>

#include "base/Decimal.h"

namespace vexlane {

/// Rounding rules of one tick size.
struct PolyTickConfig {
    /// Decimals the price is rounded to.
    qint32 priceDecimals = 0;
    /// Decimals the size is cut to (always 2).
    qint32 sizeDecimals = 2;
    /// Decimals an amount may have before conversion to base units (price decimals + 2).
    qint32 amountDecimals = 0;

    friend bool operator==(const PolyTickConfig&, const PolyTickConfig&) = default;
};

/// The two integer amounts of an order, in base units of 10^-6, as digit texts.
struct PolyOrderAmounts {
    QString makerAmount;
    QString takerAmount;
};

/// Turns a price, a size and a tick size into an order's maker and taker amounts, with
/// exact decimal arithmetic. Called once per order, just before it is built and signed.
class PolyOrderMath {
public:
    PolyOrderMath() = delete;

    /// The rules of a supported tick size (compared by value: 0.010 is 0.01). Throws
    /// ArgumentOutOfRangeException "Unsupported Polymarket tick size." for any other.
    static PolyTickConfig configForTick(const Decimal& tick);
    /// BUY: the maker gives collateral and takes shares; SELL the reverse. The price is
    /// rounded half away from zero to the tick's decimals and the size cut to 2 decimals.
    static PolyOrderAmounts amounts(bool buy, const Decimal& size, const Decimal& price,
                                    const PolyTickConfig& config);
    /// The price an order at `price` is signed at: rounded half away from zero to the tick's
    /// decimals, as `amounts` does.
    static Decimal tickPrice(const Decimal& price, const PolyTickConfig& config);
    /// The shares a stake of collateral buys at a tick price: stake / price cut to the size
    /// decimals, so that shares x price never exceeds the stake. The price must be above 0;
    /// OverflowException when the quotient does not fit.
    static Decimal sharesFor(const Decimal& stake, const Decimal& tickPrice,
                             const PolyTickConfig& config);

    static Decimal roundDown(const Decimal& value, int decimals);
    static Decimal roundUp(const Decimal& value, int decimals);
    /// 10^n; 1 for n of 0 or less.
    static Decimal pow10(int n);
    /// Digits after the decimal point, trailing zeros not counted (1.500 has 1).
    static int decimalPlaces(const Decimal& value);
    /// A value with more than `decimals` places is rounded up at decimals + 4 places and, if
    /// still too long, cut to `decimals` places.
    static Decimal fixAmount(const Decimal& value, int decimals);
    /// value × 10^6 rounded half away from zero, as integer text.
    static QString baseUnits(const Decimal& value);
};

} // namespace vexlane
