#include "app/windows/market/MarketWindowContext.h"

#include <utility>

#include "app/services/AppServices.h"
#include "base/async/Clock.h"

namespace vexlane {

MarketWindowContext MarketWindowContext::from(AppServices& services, Logger logger)
{
    StockSession* session = &services.session();
    AppServices* container = &services;
    return MarketWindowContext{
        [session] { return session->current(); },
        [session] { return session->currentType(); },
        services.settings(),
        services.balance(),
        services.sounds(),
        services.ownState(),
        services.favourites(),
        services.iconCache(),
        services.marketCatalog(),
        [container]() -> IMarketWindows& { return container->marketWindows(); },
        services.loc(),
        Clock::system(),
        QTimeZone::systemTimeZone(),
        std::move(logger)};
}

} // namespace vexlane
