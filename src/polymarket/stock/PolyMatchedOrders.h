#pragma once

#include <deque>
#include <utility>

#include <QHash>
#include <QString>

namespace vexlane {

/// The own orders whose figures were told with a match counted (matched in full, cancelled
/// after a part matched, or answered matched as placed) and that rest no more, so the map of
/// resting orders forgets them. A trade of one of them that fails, whose own report never
/// came, took back a match the windows were told of: its order is read again.
///
/// The venue settles or fails a trade within minutes of the match, so an order is kept
/// `keptForMs` (an hour by default) of the clock's monotonic time after it was last told,
/// and at most `capacity` orders, the oldest forgotten first. Only own order messages and
/// answers write it; nothing on the price path touches it.
class PolyMatchedOrders {
public:
    static constexpr qsizetype kCapacity = 1000;
    static constexpr qint64 kKeptForMs = 60 * 60 * 1000;

    explicit PolyMatchedOrders(qsizetype capacity = kCapacity, qint64 keptForMs = kKeptForMs)
        : m_capacity(capacity), m_keptForMs(keptForMs)
    {
    }

    /// The order was told matched at `nowMs`: kept as the newest, the oldest and those kept
    /// too long forgotten.
    void remember(const QString& orderId, qint64 nowMs);
    /// The order's figures were told again with no match counted, or it rests again (the
    /// map of resting orders knows it).
    void forget(const QString& orderId);
    /// Whether the order was told matched no longer than the kept time before `nowMs`.
    bool contains(const QString& orderId, qint64 nowMs) const;
    qsizetype size() const { return m_toldAt.size(); }

private:
    void eraseFromOrder(const QString& orderId);

    qsizetype m_capacity;
    qint64 m_keptForMs;
    QHash<QString, qint64> m_toldAt;
    std::deque<std::pair<QString, qint64>> m_order; ///< oldest first, one entry an order
};

} // namespace vexlane
