#pragma once

#include "app/docks/layout/ProportionalDock.h"

namespace vexlane {

/// The program's row or column of docks.
class DocksProportionalDock final : public ProportionalDock {
public:
    DocksProportionalDock() = default;
    DockClass dockClass() const override { return DockClass::DocksProportionalDock; }
};

} // namespace vexlane
