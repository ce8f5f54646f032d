#pragma once

#include <cmath>
#include <concepts>
#include <utility>

namespace vexlane {

/// Stores `value` in `member` unless they are already equal; true when it changed.
///
/// Equality is the type's own: a Decimal compares by value (2.5 and 2.50 are the same), an
/// std::optional<QString> tells an absent text from an empty one, and two NaNs count as
/// equal so that a NaN does not notify on every write.
///
/// Every property setter of a view model follows one pattern:
/// \code
/// void OrderCardViewModel::setPrice(const Decimal& price)
/// {
///     if (!setIfChanged(m_price, price))
///         return;                  // same value: no notification
///     onPriceChanged();            // the change hook, when the property has one
///     Q_EMIT priceTextChanged();   // then the derived properties
///     Q_EMIT priceChanged();       // and last the property itself
/// }
/// \endcode
template <typename T, typename U> bool setIfChanged(T& member, U&& value)
{
    if constexpr (std::floating_point<T>) {
        if (member == value || (std::isnan(member) && std::isnan(value)))
            return false;
    } else {
        if (member == value)
            return false;
    }
    member = std::forward<U>(value);
    return true;
}

} // namespace vexlane
