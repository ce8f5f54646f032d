#pragma once

#include "app/docks/layout/DockWindow.h"

namespace vexlane {

/// The program's floating window, made when the user floats a panel.
class DocksDockWindow final : public DockWindow {
public:
    DocksDockWindow() = default;
    DockClass dockClass() const override { return DockClass::DocksDockWindow; }
};

} // namespace vexlane
