#pragma once

#include <memory>
#include <optional>

#include "app/windows/AppWindow.h"
#include "app/services/LadderPick.h"
#include "stock/StockLadder.h"
#include "stock/StockMarket.h"

namespace vexlane {

/// What the window manager asks of a ladder window, which shows every market of one event.
class LadderWindowBase : public AppWindow {
    Q_OBJECT

public:
    using AppWindow::AppWindow;
    ~LadderWindowBase() override;

    /// Switches the window to `market` of its event, with its preloaded tick ladder (null:
    /// none). Returns at once; the switch goes on by itself and reports its own failures.
    virtual void openMarket(StockMarketPtr market, std::shared_ptr<const StockLadder> ladder) = 0;
    /// The market and runner picked in the window; none when nothing is picked.
    virtual std::optional<LadderPick> pick() const = 0;
};

} // namespace vexlane
