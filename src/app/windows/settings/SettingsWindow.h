#pragma once

#include <memory>

class QQmlEngine;

namespace vexlane {

class AppServices;
class AppWindow;
class WindowManager;

/// The modal settings dialog: General, Sounds, Ladder and Diagnostics, then one page per
/// exchange kind of this build. Every page applies and saves each change the moment it is
/// made; the close box is the only way out and nothing happens when the window closes.
class SettingsWindow {
public:
    /// A new window in `engine`, not yet shown, whose pages read `services` now: every page
    /// view model is made here, once per opening.
    static std::unique_ptr<AppWindow> create(QQmlEngine& engine, AppServices& services);
    /// Makes `windows` open this window, in `engine` over the process's container, as its
    /// settings dialog (WindowManager::openSettingsAsync).
    static void registerIn(WindowManager& windows, QQmlEngine& engine);
};

} // namespace vexlane
