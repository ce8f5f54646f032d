#pragma once

#include "app/docks/layout/ToolDock.h"

namespace vexlane {

/// The program's tabbed dock of tool panels.
class DocksToolDock final : public ToolDock {
public:
    DocksToolDock() = default;
    DockClass dockClass() const override { return DockClass::DocksToolDock; }
};

} // namespace vexlane
