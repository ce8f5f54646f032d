/*
 * Keeps a worker's price picture as a shared pointer to a constant snapshot. An update reads the
 * top levels of both book sides, compares them with the current snapshot and, on a difference,
 * swaps in a new one instead of editing the old. Whoever still holds the earlier pointer therefore
 * keeps a consistent picture.
 */
#include "engine/prices/EnginePrice.h"

#include "stock/StockLadder.h"

namespace vexlane {

namespace {

const EnginePrice::SnapshotPtr& initialSnapshot()
{
    // Default-constructed objects can share this one instance because it's const.
    static const EnginePrice::SnapshotPtr initial = std::make_shared<const EnginePrice::Snapshot>();
    return initial;
}

} // namespace

EnginePrice::EnginePrice() : m_current(initialSnapshot()) {}

const EngineBookLevel& EnginePrice::getLevel(bool lay, int index) const
{
    const Snapshot& s = *m_current;
    switch (index) {
    case 0:
        return lay ? s.l0 : s.b0;
    case 1:
        return lay ? s.l1 : s.b1;
    default:
        return lay ? s.l2 : s.b2;
    }
}

std::array<EngineBookLevel, 3> EnginePrice::levels(const StockBook& book, bool lay)
{
    std::array<EngineBookLevel, 3> out{};
    const std::span<const StockBook::Level> side = book.levels(lay ? 1 : 0);
    const size_t n = std::min<size_t>(side.size(), out.size());
    // With five lay levels, i = 0, 1, 2 reads side[4], side[3], side[2].
    for (size_t i = 0; i < n; ++i) {
        // The back side's best is its lowest price, the lay side's its highest.
        const StockBook::Level& level = lay ? side[side.size() - 1 - i] : side[i];
        out[i] = EngineBookLevel{level.price, level.size};
    }
    return out;
}

bool EnginePrice::update(const StockBook& book, const Decimal& ltp)
{
    const std::array<EngineBookLevel, 3> back = levels(book, false);
    const std::array<EngineBookLevel, 3> lay = levels(book, true);
    const Snapshot& cur = *m_current;
    if (cur.b0 == back[0] && cur.b1 == back[1] && cur.b2 == back[2] && cur.l0 == lay[0] &&
        cur.l1 == lay[1] && cur.l2 == lay[2] && cur.ltp == ltp)
        return false;
    // Copying first carries over status and bet delay, which the book doesn't supply.
    Snapshot next = cur;
    next.b0 = back[0];
    next.b1 = back[1];
    next.b2 = back[2];
    next.l0 = lay[0];
    next.l1 = lay[1];
    next.l2 = lay[2];
    next.ltp = ltp;
    // This may free the snapshot `cur` refers to, so `cur` mustn't be read afterwards.
    m_current = std::make_shared<const Snapshot>(std::move(next));
    return true;
}

} // namespace vexlane
