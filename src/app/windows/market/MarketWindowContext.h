#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QTimeZone>

#include "api/StockType.h"
#include "base/Logger.h"

namespace vexlane {

class AppServices;
class Clock;
class IBalanceService;
class IFavouriteStore;
class IIconCache;
class IMarketCatalog;
class IMarketWindows;
class IOwnStateService;
class ISettingManager;
class ISoundService;
class IStock;
class Loc;

/// What a market window works with: the program's services, the session's adapter and
/// kind, the clock its timers run on and the zone its dates are shown in. The services
/// outlive every window.
struct MarketWindowContext {
    /// The session's current adapter; null while none is connected.
    std::function<std::shared_ptr<IStock>()> currentStock;
    /// The session's exchange kind; none while no session is active.
    std::function<std::optional<StockType>()> currentKind;
    ISettingManager& settings;
    IBalanceService& balance;
    ISoundService& sounds;
    IOwnStateService& ownState;
    IFavouriteStore& favourites;
    IIconCache& icons;
    IMarketCatalog& catalog;
    /// The program's market windows; throws when the program has none to open.
    std::function<IMarketWindows&()> windows;
    Loc& loc;
    Clock& clock;
    QTimeZone zone;
    Logger logger;

    /// The container's services, the system clock and the system zone.
    static MarketWindowContext from(AppServices& services, Logger logger);
};

} // namespace vexlane
