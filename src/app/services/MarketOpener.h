#pragma once

#include <functional>
#include <memory>

#include "app/services/IMarketOpener.h"
#include "base/Logger.h"
#include "stock/IStock.h"

namespace vexlane {

class IMarketCatalog;
class IMarketWindows;
class Loc;

/// The program's market opener. Openings are not queued: a second one started while one
/// runs goes ahead at once.
class MarketOpener final : public IMarketOpener {
    Q_OBJECT

public:
    /// The exchange adapter to read from; null while no session is active.
    using CurrentStock = std::function<std::shared_ptr<IStock>()>;

    /// The catalogue, the windows and the texts must outlive the opener.
    MarketOpener(CurrentStock current, IMarketCatalog& catalog, IMarketWindows& windows, Loc& loc,
                 Logger logger, QObject* parent = nullptr);
    ~MarketOpener() override;

    QCoro::Task<bool> openAsync(StockMarketPtr market, bool ladder,
                                INotificationShow* host) override;
    QCoro::Task<bool> openByIdAsync(QString marketId, bool ladder,
                                    INotificationShow* host) override;
    QCoro::Task<StockMarketPtr> fetchAsync(QString marketId) override;
    bool opening() const override { return m_opening; }

private:
    /// Chooses the market to open, preloads its ladder and opens the window; throws what
    /// fails on the way.
    QCoro::Task<bool> openStepsAsync(StockMarketPtr market, bool ladder);
    /// The market's tick ladder, or null when there is no adapter or the read fails.
    QCoro::Task<std::shared_ptr<const StockLadder>> preloadLadderAsync(QString marketId);
    void setOpening(bool opening);
    std::shared_ptr<IStock> current() const;

    CurrentStock m_current;
    IMarketCatalog& m_catalog;
    IMarketWindows& m_windows;
    Loc& m_loc;
    Logger m_logger;
    bool m_opening = false;
};

} // namespace vexlane
