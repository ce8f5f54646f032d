#pragma once

#include <optional>

#include <QtGlobal>

namespace vexlane {

/// One window's bounds as its state file keeps them; a value not stored is none.
struct WindowSettings {
    std::optional<qint32> width;
    std::optional<qint32> height;
    std::optional<qint32> x;
    std::optional<qint32> y;
    /// Position of the window's screen in the list of all screens, 0 for the first.
    qint32 screenIndex = 0;

    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

} // namespace vexlane
