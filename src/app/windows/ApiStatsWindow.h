#pragma once

#include <memory>

class QQmlEngine;

namespace vexlane {

class ApiMeter;
class AppWindow;
class WindowManager;

/// The API statistics window: the meter's live counts in three tables, refreshed every
/// second while it is shown, with Reset to restart the measurement.
class ApiStatsWindow {
public:
    /// A new window in `engine` over `meter` (the process meter by default), not yet shown;
    /// its tables start empty and fill on the first refresh.
    static std::unique_ptr<AppWindow> create(QQmlEngine& engine, ApiMeter* meter = nullptr);
    /// Makes `windows` open this window, in `engine`, as its statistics window.
    static void registerIn(WindowManager& windows, QQmlEngine& engine);
};

} // namespace vexlane
