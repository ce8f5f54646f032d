/*
 * Keeps a list of queues, which it does not own, in the order they were added, and picks one for
 * reports without a window. Entries start inactive, so setActive() has to follow add(). For a
 * queue that is not listed, setActive() and remove() do nothing.
 */
#include "themes/toast/ToastRegistry.h"

#include <algorithm>

namespace vexlane {

ToastRegistry& ToastRegistry::instance()
{
    static ToastRegistry registry;
    return registry;
}

void ToastRegistry::add(INotificationShow* queue)
{
    if (!queue)
        return;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& e) { return e.queue == queue; });
    if (found == m_entries.end())
        m_entries.push_back(Entry{queue, false});
}

void ToastRegistry::remove(INotificationShow* queue)
{
    std::erase_if(m_entries, [&](const Entry& e) { return e.queue == queue; });
}

void ToastRegistry::setActive(INotificationShow* queue, bool active)
{
    for (Entry& e : m_entries) {
        if (e.queue == queue)
            e.active = active;
    }
}

INotificationShow* ToastRegistry::target() const
{
    // Should two entries be flagged active, the one added first wins.
    for (const Entry& e : m_entries) {
        if (e.active)
            return e.queue;
    }
    return m_entries.empty() ? nullptr : m_entries.front().queue;
}

} // namespace vexlane
