#pragma once

#include "app/docks/layout/DockBase.h"

namespace vexlane {

class DockWindow;
class RelayCommand;
class ToolDock;

/// The root of a layout: of the workspace's main layout and of each floating window's.
/// It holds the hidden and pinned dockables and the floating windows.
class RootDock : public DockBase {
public:
    static constexpr DockLevel kLevel = DockLevel::RootDock;

    bool isFocusableRoot() const { return m_isFocusableRoot; }
    void setIsFocusableRoot(bool value);
    DockableList* hiddenDockables() const { return m_hiddenDockables; }
    void setHiddenDockables(DockableList* value);
    DockableList* leftPinnedDockables() const { return m_leftPinnedDockables; }
    void setLeftPinnedDockables(DockableList* value);
    DockableList* rightPinnedDockables() const { return m_rightPinnedDockables; }
    void setRightPinnedDockables(DockableList* value);
    DockableList* topPinnedDockables() const { return m_topPinnedDockables; }
    void setTopPinnedDockables(DockableList* value);
    DockableList* bottomPinnedDockables() const { return m_bottomPinnedDockables; }
    void setBottomPinnedDockables(DockableList* value);
    /// The dock that shows a pinned dockable while it is open. Never saved with the layout.
    ToolDock* pinnedDock() const { return m_pinnedDock; }
    void setPinnedDock(ToolDock* value);
    PinnedDockDisplayMode pinnedDockDisplayMode() const { return m_pinnedDockDisplayMode; }
    void setPinnedDockDisplayMode(PinnedDockDisplayMode value);
    /// The floating window whose layout this root is, if any.
    DockWindow* window() const { return m_window; }
    void setWindow(DockWindow* value);
    DockWindowList* windows() const { return m_windows; }
    void setWindows(DockWindowList* value);
    DockFloatingWindowHostMode floatingWindowHostMode() const { return m_floatingWindowHostMode; }
    void setFloatingWindowHostMode(DockFloatingWindowHostMode value);
    DockCapabilityPolicy* rootDockCapabilityPolicy() const { return m_rootDockCapabilityPolicy; }
    void setRootDockCapabilityPolicy(DockCapabilityPolicy* value);
    /// Shows the floating windows of Windows (navigation().showWindows()); made with the
    /// root and kept for its life.
    RelayCommand* showWindows() const { return m_showWindows; }
    /// Saves the place of the floating windows of Windows and closes them
    /// (navigation().exitWindows()); made with the root and kept for its life.
    RelayCommand* exitWindows() const { return m_exitWindows; }
    bool enableAdaptiveGlobalDockTargets() const { return m_enableAdaptiveGlobalDockTargets; }
    void setEnableAdaptiveGlobalDockTargets(bool value);

protected:
    RootDock();

private:
    bool m_isFocusableRoot = true;
    DockableList* m_hiddenDockables = nullptr;
    DockableList* m_leftPinnedDockables = nullptr;
    DockableList* m_rightPinnedDockables = nullptr;
    DockableList* m_topPinnedDockables = nullptr;
    DockableList* m_bottomPinnedDockables = nullptr;
    ToolDock* m_pinnedDock = nullptr;
    PinnedDockDisplayMode m_pinnedDockDisplayMode = PinnedDockDisplayMode::Overlay;
    DockWindow* m_window = nullptr;
    DockWindowList* m_windows = nullptr;
    DockFloatingWindowHostMode m_floatingWindowHostMode = DockFloatingWindowHostMode::Default;
    DockCapabilityPolicy* m_rootDockCapabilityPolicy = nullptr;
    RelayCommand* m_showWindows = nullptr;
    RelayCommand* m_exitWindows = nullptr;
    bool m_enableAdaptiveGlobalDockTargets = false;
};

} // namespace vexlane
