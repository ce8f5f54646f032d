/*
 * Builds a root's two window commands and stores its members. The setters differ only in the field
 * and the DockMember they pass on: setProperty() skips an equal value and otherwise stores it
 * between the two signals. A pointer member compares by address, so setting the same list again
 * announces nothing, even if its contents have changed since.
 */
#include "app/docks/layout/RootDock.h"

#include "app/mvvm/RelayCommand.h"

namespace vexlane {

// The commands call navigation() when they run, not here, so a root can be made before its
// navigation is needed.
RootDock::RootDock()
    : m_showWindows(new RelayCommand([this]() { navigation().showWindows(); }, {}, this)),
      m_exitWindows(new RelayCommand([this]() { navigation().exitWindows(); }, {}, this))
{
}

void RootDock::setIsFocusableRoot(bool value)
{
    // The DockMember must name the field beside it: listeners learn from it alone which member to
    // read again.
    setProperty(m_isFocusableRoot, value, DockMember::IsFocusableRoot);
}

void RootDock::setHiddenDockables(DockableList* value)
{
    setProperty(m_hiddenDockables, value, DockMember::HiddenDockables);
}

void RootDock::setLeftPinnedDockables(DockableList* value)
{
    setProperty(m_leftPinnedDockables, value, DockMember::LeftPinnedDockables);
}

void RootDock::setRightPinnedDockables(DockableList* value)
{
    setProperty(m_rightPinnedDockables, value, DockMember::RightPinnedDockables);
}

void RootDock::setTopPinnedDockables(DockableList* value)
{
    setProperty(m_topPinnedDockables, value, DockMember::TopPinnedDockables);
}

void RootDock::setBottomPinnedDockables(DockableList* value)
{
    setProperty(m_bottomPinnedDockables, value, DockMember::BottomPinnedDockables);
}

void RootDock::setPinnedDock(ToolDock* value)
{
    setProperty(m_pinnedDock, value, DockMember::PinnedDock);
}

void RootDock::setPinnedDockDisplayMode(PinnedDockDisplayMode value)
{
    setProperty(m_pinnedDockDisplayMode, value, DockMember::PinnedDockDisplayMode);
}

void RootDock::setWindow(DockWindow* value)
{
    setProperty(m_window, value, DockMember::Window);
}

void RootDock::setWindows(DockWindowList* value)
{
    setProperty(m_windows, value, DockMember::Windows);
}

void RootDock::setFloatingWindowHostMode(DockFloatingWindowHostMode value)
{
    setProperty(m_floatingWindowHostMode, value, DockMember::FloatingWindowHostMode);
}

void RootDock::setRootDockCapabilityPolicy(DockCapabilityPolicy* value)
{
    setProperty(m_rootDockCapabilityPolicy, value, DockMember::RootDockCapabilityPolicy);
}

void RootDock::setEnableAdaptiveGlobalDockTargets(bool value)
{
    setProperty(m_enableAdaptiveGlobalDockTargets, value,
                DockMember::EnableAdaptiveGlobalDockTargets);
}

} // namespace vexlane
