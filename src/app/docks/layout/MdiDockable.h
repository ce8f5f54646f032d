#pragma once

#include "app/docks/layout/DockableBase.h"

namespace vexlane {

/// The members that documents and tools both declare: MDI bounds, state and stacking order,
/// and the open, active and selected states their factory follows. `L` is the declaring
/// level (Document or Tool): the two are distinct classes, and one's accessors refuse the
/// other's objects.
template <DockLevel L> class MdiDockable : public DockableBase {
public:
    static constexpr DockLevel kLevel = L;

    DockRect mdiBounds() const { return m_mdiBounds; }
    void setMdiBounds(DockRect value) { setProperty(m_mdiBounds, value, DockMember::MdiBounds); }
    MdiWindowState mdiState() const { return m_mdiState; }
    void setMdiState(MdiWindowState value) { setProperty(m_mdiState, value, DockMember::MdiState); }
    qint32 mdiZIndex() const { return m_mdiZIndex; }
    void setMdiZIndex(qint32 value) { setProperty(m_mdiZIndex, value, DockMember::MdiZIndex); }
    bool isOpen() const { return m_isOpen; }
    /// A different value is stored, announced and then told to the factory.
    void setIsOpen(bool value) { setState(m_isOpen, value, DockMember::IsOpen); }
    bool isActive() const { return m_isActive; }
    void setIsActive(bool value) { setState(m_isActive, value, DockMember::IsActive); }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool value) { setState(m_isSelected, value, DockMember::IsSelected); }

protected:
    MdiDockable() = default;

    bool carriesDockingWindowState() const override { return true; }

private:
    void setState(bool& field, bool value, DockMember member)
    {
        if (setProperty(field, value, member))
            notifyDockingWindowStateChanged(member);
    }

    DockRect m_mdiBounds;
    MdiWindowState m_mdiState = MdiWindowState::Normal;
    qint32 m_mdiZIndex = 0;
    bool m_isOpen = false;
    bool m_isActive = false;
    bool m_isSelected = false;
};

} // namespace vexlane
