/*
 * Each order's time lives in a hash for lookup and in a queue for ageing, and both change
 * together.
 */
#include "polymarket/stock/PolyMatchedOrders.h"

#include <algorithm>

namespace vexlane {

void PolyMatchedOrders::remember(const QString& orderId, qint64 nowMs)
{
    // The old queue entry goes first, or its expiry would later drop the renewed time from the
    // hash.
    if (m_toldAt.contains(orderId))
        eraseFromOrder(orderId);
    m_toldAt.insert(orderId, nowMs);
    m_order.emplace_back(orderId, nowMs);
    while (!m_order.empty() && (qsizetype(m_order.size()) > m_capacity ||
                                nowMs - m_order.front().second > m_keptForMs)) {
        m_toldAt.remove(m_order.front().first);
        m_order.pop_front();
    }
}

void PolyMatchedOrders::forget(const QString& orderId)
{
    if (m_toldAt.remove(orderId) > 0)
        eraseFromOrder(orderId);
}

bool PolyMatchedOrders::contains(const QString& orderId, qint64 nowMs) const
{
    const auto found = m_toldAt.constFind(orderId);
    // Expired entries stay until the next remember, so age is checked here too; an age of exactly
    // m_keptForMs still counts.
    return found != m_toldAt.cend() && nowMs - *found <= m_keptForMs;
}

void PolyMatchedOrders::eraseFromOrder(const QString& orderId)
{
    const auto at = std::find_if(m_order.begin(), m_order.end(),
                                 [&](const auto& entry) { return entry.first == orderId; });
    if (at != m_order.end())
        m_order.erase(at);
}

} // namespace vexlane
