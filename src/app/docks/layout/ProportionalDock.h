#pragma once

#include "app/docks/layout/DockBase.h"

namespace vexlane {

/// A row or column of docks whose children share its space by their proportions.
class ProportionalDock : public DockBase {
public:
    static constexpr DockLevel kLevel = DockLevel::ProportionalDock;

    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation value)
    {
        setProperty(m_orientation, value, DockMember::Orientation);
    }

protected:
    ProportionalDock() = default;

private:
    Orientation m_orientation = Orientation::Horizontal;
};

} // namespace vexlane
