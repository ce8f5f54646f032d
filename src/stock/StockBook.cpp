#include "stock/StockBook.h"

#include <algorithm>

namespace vexlane {
namespace {

// Prices of one book nearly always share their scale and fit 64 bits: those compare by
// their mantissas without the general comparison's call.
bool lessThan(const Decimal& a, const Decimal& b) noexcept
{
    if (a.scale() == b.scale() && !(a.isNegative() || b.isNegative())
        && (a.mantissaHigh32() | b.mantissaHigh32()) == 0)
        return a.mantissaLow64() < b.mantissaLow64();
    return a < b;
}

template <typename Levels>
auto lowerBound(Levels& levels, const Decimal& price)
{
    const auto below = [](const StockBook::Level& l, const Decimal& p) {
        return lessThan(l.price, p);
    };
    return std::lower_bound(levels.begin(), levels.end(), price, below);
}

} // namespace

std::optional<Decimal> StockBook::bestBack() const
{
    if (m_back.empty())
        return std::nullopt;
    return m_back.front().price;
}

std::optional<Decimal> StockBook::bestLay() const
{
    if (m_lay.empty())
        return std::nullopt;
    return m_lay.back().price;
}

void StockBook::set(int side, const Decimal& price, const Decimal& size)
{
    std::vector<Level>& levels = sideOf(side);
    // Feeds mostly send levels in price order and touch the ends of the book, so try the
    // back of the array before searching.
    auto it = levels.end();
    if (!levels.empty() && !lessThan(levels.back().price, price))
        it = lowerBound(levels, price);
    const bool found = it != levels.end() && it->price == price;
    if (size.isZero() || size.isNegative()) {
        if (found)
            levels.erase(it);
        return;
    }
    if (found)
        it->size = size;
    else
        levels.insert(it, Level{price, size});
}

Decimal StockBook::size(int side, const Decimal& price) const
{
    const std::vector<Level>& levels = sideOf(side);
    const auto it = lowerBound(levels, price);
    return it != levels.end() && it->price == price ? it->size : Decimal{};
}

void StockBook::clear()
{
    m_back.clear();
    m_lay.clear();
}

std::span<const StockBook::Level> StockBook::levels(int side) const
{
    return sideOf(side);
}

} // namespace vexlane
