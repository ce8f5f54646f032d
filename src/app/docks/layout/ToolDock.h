/*
 * Adds the edge, expansion, auto-hide and grip members to the common dock. The setters go through
 * setProperty(), so listeners hear of a real change before and after it is stored, and of nothing
 * when the value is equal.
 */
#pragma once

#include "app/docks/layout/DockBase.h"

namespace vexlane {

/// A tabbed dock of tool panels, on one edge of the workspace.
class ToolDock : public DockBase {
public:
    static constexpr DockLevel kLevel = DockLevel::ToolDock;

    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment value) { setProperty(m_alignment, value, DockMember::Alignment); }
    bool isExpanded() const { return m_isExpanded; }
    void setIsExpanded(bool value) { setProperty(m_isExpanded, value, DockMember::IsExpanded); }
    bool autoHide() const { return m_autoHide; }
    void setAutoHide(bool value) { setProperty(m_autoHide, value, DockMember::AutoHide); }
    GripMode gripMode() const { return m_gripMode; }
    void setGripMode(GripMode value) { setProperty(m_gripMode, value, DockMember::GripMode); }

protected:
    ToolDock() = default;

private:
    // These initial values are set without setProperty(), so they raise no signal.
    Alignment m_alignment = Alignment::Unset;
    bool m_isExpanded = false;
    bool m_autoHide = true;
    GripMode m_gripMode = GripMode::Visible;
};

} // namespace vexlane
