/*
 * Builds the context from the service container: services are bound once as references, while the
 * session's adapter, its kind and the window opener are functions that ask again at each call, so
 * a change of session is seen.
 */
#include "app/windows/market/MarketWindowContext.h"

#include <utility>

#include "app/services/AppServices.h"
#include "base/async/Clock.h"

namespace vexlane {

MarketWindowContext MarketWindowContext::from(AppServices& services, Logger logger)
{
    // The lambdas copy these pointers, so they stay usable after this call has returned.
    StockSession* session = &services.session();
    AppServices* container = &services;
    return MarketWindowContext{
        .currentStock = [session] { return session->current(); },
        .currentKind = [session] { return session->currentType(); },
        .settings = services.settings(),
        .balance = services.balance(),
        .sounds = services.sounds(),
        .ownState = services.ownState(),
        .favourites = services.favourites(),
        .icons = services.iconCache(),
        .catalog = services.marketCatalog(),
        .windows = [container]() -> IMarketWindows& { return container->marketWindows(); },
        .loc = services.loc(),
        .clock = Clock::system(),
        .zone = QTimeZone::systemTimeZone(),
        .logger = std::move(logger)};
}

} // namespace vexlane
