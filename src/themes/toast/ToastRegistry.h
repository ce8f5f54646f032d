#pragma once

#include <vector>

#include "themes/toast/INotificationShow.h"

namespace vexlane {

/// Every open window's toast queue in opening order, with the window's active flag: where a
/// report that belongs to no window (the crash guard's) finds a window to show it in.
/// UI thread only.
class ToastRegistry {
public:
    /// The process registry that windows add their queues to.
    static ToastRegistry& instance();

    /// A window opened; `queue` must stay valid until remove(). Adding twice keeps one entry.
    void add(INotificationShow* queue);
    /// The window closed.
    void remove(INotificationShow* queue);
    /// The window became active or lost the focus.
    void setActive(INotificationShow* queue, bool active);

    /// The active window's queue, else the first opened one; null when no window is open.
    INotificationShow* target() const;

private:
    struct Entry {
        INotificationShow* queue = nullptr;
        bool active = false;
    };
    std::vector<Entry> m_entries;
};

} // namespace vexlane
