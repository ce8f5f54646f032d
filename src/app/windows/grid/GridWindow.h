#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "stock/StockMarket.h"

class QQmlEngine;

namespace vexlane {

class AppServices;
class AppWindow;
class GridViewModel;
class WindowManager;

/// The depth-grid window of one market: its model is made first, toasts through a relay
/// into the window's queue, attaches as soon as the window exists and closes with it.
class GridWindow {
public:
    /// A new window for `market` in `engine`, not yet shown; its model starts attaching.
    static std::unique_ptr<AppWindow> create(QQmlEngine& engine, AppServices& services,
                                             StockMarketPtr market);
    /// Makes `windows` open grid windows in `engine` with `services`.
    static void registerIn(WindowManager& windows, QQmlEngine& engine, AppServices& services);
    /// Attaches `model`; a failure is logged and shown as a toast, never thrown.
    static QCoro::Task<void> attachAsync(GridViewModel* model);
};

} // namespace vexlane
