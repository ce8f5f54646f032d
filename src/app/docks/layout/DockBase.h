#pragma once

#include "app/docks/layout/DockList.h"
#include "app/docks/layout/DockNavigation.h"
#include "app/docks/layout/DockableBase.h"

namespace vexlane {

class DockCapabilityPolicy;
class RelayCommand;

/// Base of every dock: a dockable that holds other dockables.
class DockBase : public DockableBase {
public:
    static constexpr DockLevel kLevel = DockLevel::DockBase;

    /// The dock's children in display order; none until a list is set.
    DockableList* visibleDockables() const { return m_visibleDockables; }
    void setVisibleDockables(DockableList* value);
    DockableBase* activeDockable() const { return m_activeDockable; }
    /// Stores the child (a change raises changing and changed(ActiveDockable)); with a
    /// factory, lets it initialise the new active child; then always raises changed for
    /// CanGoBack and CanGoForward. Records nothing: navigation().activate() does.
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
    /// Whether the back history of the navigation record holds an entry.
    bool canGoBack() const { return m_navigation.canGoBack(); }
    /// Whether the forward history of the navigation record holds an entry.
    bool canGoForward() const { return m_navigation.canGoForward(); }
    /// The dock's commands, made with it and kept for its life; each runs the operation of
    /// the same name of navigation() while it can (Navigate takes the target as parameter).
    RelayCommand* goBack() const { return m_goBack; }
    RelayCommand* goForward() const { return m_goForward; }
    RelayCommand* navigate() const { return m_navigate; }
    RelayCommand* close() const { return m_close; }
    bool enableGlobalDocking() const { return m_enableGlobalDocking; }
    void setEnableGlobalDocking(bool value);

    DockNavigation& navigation() { return m_navigation; }
    const DockNavigation& navigation() const { return m_navigation; }
    /// Raises changed for CanGoBack and CanGoForward and lets the commands' views read
    /// whether they can run again.
    void navigationChanged();

protected:
    DockBase();

private:
    DockNavigation m_navigation{*this};
    RelayCommand* m_goBack = nullptr;
    RelayCommand* m_goForward = nullptr;
    RelayCommand* m_navigate = nullptr;
    RelayCommand* m_close = nullptr;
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
