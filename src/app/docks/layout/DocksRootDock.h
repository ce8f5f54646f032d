#pragma once

#include "app/docks/layout/RootDock.h"

namespace vexlane {

/// The program's root dock: of the workspace's layout and of every floating window's.
class DocksRootDock final : public RootDock {
public:
    DocksRootDock() = default;
    DockClass dockClass() const override { return DockClass::DocksRootDock; }
};

} // namespace vexlane
