#pragma once

#include "app/docks/layout/ProportionalDockSplitter.h"

namespace vexlane {

/// The program's splitter between two neighbours of a proportional dock.
class DocksSplitter final : public ProportionalDockSplitter {
public:
    DocksSplitter() = default;
    DockClass dockClass() const override { return DockClass::DocksSplitter; }
};

} // namespace vexlane
