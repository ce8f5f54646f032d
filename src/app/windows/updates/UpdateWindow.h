#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "app/AppInfo.h"

class QQmlEngine;

namespace vexlane {

class AppWindow;
class IUpdateService;
class WindowManager;
struct UpdateInfo;

/// The update window: offers one update, shows its download, starts the installer and ends
/// the program. Closing a required or switched-off offer in any way ends the program too;
/// closing an optional one returns to the caller.
class UpdateWindow {
public:
    /// Ends the program (the application's orderly exit).
    using Exit = std::function<void()>;

    /// A new window in `engine` for `info` of `service`, not yet shown; `running` is the
    /// running version's text.
    static std::unique_ptr<AppWindow> create(QQmlEngine& engine, const UpdateInfo& info,
                                             IUpdateService& service, Exit exit,
                                             QString running = AppInfo::version());
    /// Makes `windows` open this window, in `engine`, as its update dialog; `exit` ends the
    /// program (empty: the process lifecycle's exit).
    static void registerIn(WindowManager& windows, QQmlEngine& engine, IUpdateService& service,
                           Exit exit = {});
};

} // namespace vexlane
