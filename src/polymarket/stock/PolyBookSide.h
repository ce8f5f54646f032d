#pragma once

#include <utility>
#include <vector>

#include <QtGlobal>

#include "base/Decimal.h"

namespace vexlane {

/// One side of an outcome token's live book: probability to shares, ascending by
/// probability (compared by value, so 0.5 and 0.50 are one level). The levels sit in one
/// array that keeps its capacity, so replacing a whole side from a book message allocates
/// nothing once the side has grown to its usual depth.
class PolyBookSide {
public:
    using Level = std::pair<Decimal, Decimal>; ///< probability, shares

    /// Sets a level, replacing the shares of an existing one at that probability.
    void set(const Decimal& price, const Decimal& size);
    /// Removes the level at that probability; false when there was none.
    bool remove(const Decimal& price);
    /// Empties the side, keeping its memory.
    void clear() { m_levels.clear(); }

    qsizetype size() const { return qsizetype(m_levels.size()); }
    bool isEmpty() const { return m_levels.empty(); }
    /// Ascending by probability.
    std::vector<Level>::const_iterator begin() const { return m_levels.begin(); }
    std::vector<Level>::const_iterator end() const { return m_levels.end(); }

private:
    std::vector<Level>::iterator find(const Decimal& price);

    std::vector<Level> m_levels;
};

} // namespace vexlane
