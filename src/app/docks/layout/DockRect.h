#pragma once

#include <cmath>

namespace vexlane {

/// Two doubles are the same stored value when they are numerically equal (0 equals -0) or
/// both are NaN: setting a member to what it holds must stay silent even for NaN.
inline bool sameDouble(double a, double b) noexcept
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

/// A rectangle of the docking model: MDI bounds of a panel, pinned bounds of a dockable.
/// A plain value; the layout file always writes all four numbers.
struct DockRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const DockRect& a, const DockRect& b) noexcept
    {
        return sameDouble(a.x, b.x) && sameDouble(a.y, b.y) && sameDouble(a.width, b.width) &&
               sameDouble(a.height, b.height);
    }
};

} // namespace vexlane
