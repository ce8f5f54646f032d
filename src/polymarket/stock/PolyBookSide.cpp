/*
 * Keeps the levels sorted through one binary search that lookup, insertion and removal share;
 * inserting or erasing shifts the levels behind it.
 */
#include "polymarket/stock/PolyBookSide.h"

#include <algorithm>

namespace vexlane {

std::vector<PolyBookSide::Level>::iterator PolyBookSide::find(const Decimal& price)
{
    // Gives the first level not below the price: with 0.40 and 0.50 stored, 0.45 yields 0.50, the
    // place to insert before.
    return std::lower_bound(m_levels.begin(), m_levels.end(), price,
                            [](const Level& level, const Decimal& p) { return level.first < p; });
}

void PolyBookSide::set(const Decimal& price, const Decimal& size)
{
    const auto at = find(price);
    if (at != m_levels.end() && at->first == price)
        at->second = size;
    else
        m_levels.insert(at, Level{price, size});
}

bool PolyBookSide::remove(const Decimal& price)
{
    const auto at = find(price);
    if (at == m_levels.end() || at->first != price)
        return false;
    m_levels.erase(at);
    return true;
}

} // namespace vexlane
