#pragma once

#include <memory>

class QQmlEngine;

namespace vexlane {

class AppServices;
class AppWindow;
class DocksViewModel;
class WindowManager;

/// The automation workspace window "Vexlane — Bot": a toolbar with a button per panel and
/// the layout reset, the dock layout of the workspace's panels, and a status strip with the
/// engine's state, the last message and the summary. Its layout is restored when it is
/// made and saved when it has closed, after which its model is disposed.
class DocksWindow {
public:
    /// A new window in `engine` over `model`, not yet shown.
    static std::unique_ptr<AppWindow> create(QQmlEngine& engine,
                                             std::unique_ptr<DocksViewModel> model);
    /// Makes `windows` open this window, in `engine`, over the automation service of
    /// `services`, what the ladder windows picked and the system clock.
    static void registerIn(WindowManager& windows, QQmlEngine& engine, AppServices& services);
};

} // namespace vexlane
