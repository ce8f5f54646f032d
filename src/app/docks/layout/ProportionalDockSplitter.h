/*
 * Keeps the resize settings of a splitter, which is a dockable itself and so stands in the child
 * list between the docks it separates.
 */
#pragma once

#include "app/docks/layout/DockableBase.h"

namespace vexlane {

/// The movable splitter between two neighbours of a proportional dock.
class ProportionalDockSplitter : public DockableBase {
public:
    static constexpr DockLevel kLevel = DockLevel::ProportionalDockSplitter;

    bool canResize() const { return m_canResize; }
    void setCanResize(bool value) { setProperty(m_canResize, value, DockMember::CanResize); }
    bool resizePreview() const { return m_resizePreview; }
    void setResizePreview(bool value)
    {
        setProperty(m_resizePreview, value, DockMember::ResizePreview);
    }

protected:
    // Protected, so only a derived class such as DocksSplitter can be created.
    ProportionalDockSplitter() = default;

private:
    bool m_canResize = true;
    bool m_resizePreview = false;
};

} // namespace vexlane
