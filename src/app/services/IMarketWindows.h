#pragma once

#include <memory>
#include <optional>

#include "app/services/LadderPick.h"
#include "stock/StockLadder.h"
#include "stock/StockMarket.h"

namespace vexlane {

/// Opens the program's market windows: one ladder window per event (else per market) and
/// one depth-grid window per market, each brought to the front when already open. The
/// program's window management implements it; the market opener is its caller. UI thread
/// only.
class IMarketWindows {
public:
    virtual ~IMarketWindows();

    /// Opens or focuses the ladder window of `market`'s event (its own id when it has no
    /// event id); an open window switches to `market`. `ladder` is a preloaded tick ladder,
    /// or null when the window must read it itself. A window that cannot be made throws.
    virtual void openLadderWindow(StockMarketPtr market,
                                  std::shared_ptr<const StockLadder> ladder) = 0;
    /// Opens or focuses the depth-grid window of `market`. A window that cannot be made
    /// throws.
    virtual void openGridWindow(StockMarketPtr market) = 0;
    /// The market and outcome picked in the last active ladder window (else in the last
    /// open one); none when no ladder window is open.
    virtual std::optional<LadderPick> ladderPick() const = 0;
};

} // namespace vexlane
