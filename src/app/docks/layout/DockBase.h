#pragma once

#include "app/docks/layout/DockList.h"
#include "app/docks/layout/DockableBase.h"

namespace vexlane {

class DockCapabilityPolicy;

/// Base of every dock: a dockable that holds other dockables.
class DockBase : public DockableBase {
public:
    static constexpr DockLevel kLevel = DockLevel::DockBase;

    /// The dock's children in display order; none until a list is set.
    DockableList* visibleDockables() const { return m_visibleDockables; }
    void setVisibleDockables(DockableList* value);
    DockableBase* activeDockable() const { return m_activeDockable; }
    /// Stores the child (a change raises changed(ActiveDockable)); with a factory, lets it
    /// initialise the new active child; then always raises changed for CanGoBack and
    /// CanGoForward.
    void setActiveDockable(DockableBase* value);
    DockableBase* defaultDockable() const { return m_defaultDockable; }
    void setDefaultDockable(DockableBase* value);
    DockableBase* focusedDockable() const { return m_focusedDockable; }
    /// Stores the child (a change raises changed(FocusedDockable)); with a factory, then
    /// tells it about the focused child on every call.
    void setFocusedDockable(DockableBase* value);
    bool isActive() const { return m_isActive; }
    void setIsActive(bool value);
    qint32 openedDockablesCount() const { return m_openedDockablesCount; }
    void setOpenedDockablesCount(qint32 value);
    bool canCloseLastDockable() const { return m_canCloseLastDockable; }
    void setCanCloseLastDockable(bool value);
    DockCapabilityPolicy* dockCapabilityPolicy() const { return m_dockCapabilityPolicy; }
    void setDockCapabilityPolicy(DockCapabilityPolicy* value);
    /// This model keeps no navigation history: always false.
    bool canGoBack() const { return false; }
    /// This model keeps no navigation history: always false.
    bool canGoForward() const { return false; }
    bool enableGlobalDocking() const { return m_enableGlobalDocking; }
    void setEnableGlobalDocking(bool value);

protected:
    DockBase() = default;

private:
    DockableList* m_visibleDockables = nullptr;
    DockableBase* m_activeDockable = nullptr;
    DockableBase* m_defaultDockable = nullptr;
    DockableBase* m_focusedDockable = nullptr;
    bool m_isActive = false;
    qint32 m_openedDockablesCount = 0;
    bool m_canCloseLastDockable = true;
    DockCapabilityPolicy* m_dockCapabilityPolicy = nullptr;
    bool m_enableGlobalDocking = true;
};

} // namespace vexlane
