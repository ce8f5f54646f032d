#pragma once

#include <deque>

#include <QHash>
#include <QString>

#include "base/Decimal.h"

namespace vexlane {

/// The own trades whose fill was decided or shown: raised once, listed by a trade history read
/// (a window may show it though it was never raised), or never because the venue reported
/// the trade failed (a raised or listed fill whose trade fails later is taken back, once). The
/// venue reports a trade again at every status it passes (matched, mined, retrying, confirmed or
/// failed), within minutes, and the catch-up after each reconnect reads
/// the latest 100 trades again; a trade id can come back only that long. So only the newest
/// `capacity` ids are kept (kCapacity, fifty catch-ups' worth), and the oldest is forgotten
/// when a new one comes.
class PolyTradeMemory {
public:
    static constexpr qsizetype kCapacity = 5000;

    enum class Fate {
        Raised, ///< its fill was raised
        Listed, ///< a history read listed it, not raised yet
        Failed, ///< the venue reported it failed: no fill stands
    };
    struct Entry {
        Fate fate = Fate::Raised;
        QString orderId;  ///< the order the fill was raised on
        QString marketId; ///< its condition
        QString runnerId; ///< the runner its fill was raised on
        Decimal shares;   ///< the fill's size in the venue's shares (0 for a failed trade)
    };

    explicit PolyTradeMemory(qsizetype capacity = kCapacity) : m_capacity(capacity) {}

    /// The remembered trade, or null.
    Entry* find(const QString& tradeId);
    const Entry* find(const QString& tradeId) const;
    /// Remembers a new trade as the newest, forgetting the oldest beyond the capacity. An id
    /// already known keeps its place and takes the new entry.
    void remember(const QString& tradeId, Entry entry);
    qsizetype size() const { return m_entries.size(); }

private:
    qsizetype m_capacity;
    QHash<QString, Entry> m_entries;
    std::deque<QString> m_order; ///< oldest first
};

} // namespace vexlane
