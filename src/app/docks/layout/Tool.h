#pragma once

#include "app/docks/layout/MdiDockable.h"

namespace vexlane {

/// Base of the tool panels.
class Tool : public MdiDockable<DockLevel::Tool> {
protected:
    Tool() = default;
};

} // namespace vexlane
