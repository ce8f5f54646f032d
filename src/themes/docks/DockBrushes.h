#pragma once

#include <array>

namespace vexlane {

class ThemeRegistry;

/// The docking controls' own brush keys (all beginning "Dock") and the program's theme
/// keys they stand for, so that docking surfaces, borders, splitters, tabs and title-bar
/// buttons follow the Light and Dark looks.
class DockBrushes {
public:
    struct Mapping {
        const char16_t* dockKey;
        const char16_t* themeKey;
    };

    /// Every docking key and its theme key, in a fixed order.
    static const std::array<Mapping, 40>& map();

    /// Resolves every theme key of the map in `registry` for Light and then Dark and puts
    /// the found entries under their docking keys at the registry's root, searched before
    /// every dictionary; a docking key whose theme key is missing in a variant is left out
    /// of that variant. Replaces what an earlier call put there. Run once while the program
    /// starts, before any view is shown.
    static void apply(ThemeRegistry& registry);
};

} // namespace vexlane
