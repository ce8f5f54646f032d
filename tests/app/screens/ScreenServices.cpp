#include "ScreenServices.h"

#include <utility>

#include "app/AppPaths.h"
#include "app/services/StockSession.h"
#include "base/Error.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane::screens {

ScreenServices& ScreenServices::instance()
{
    // The folder goes at the process's end; the services are kept to the very end, as
    // windows drawn last still read them.
    static const QTemporaryDir dataFolder;
    static ScreenServices* const shared = new ScreenServices(dataFolder);
    return *shared;
}

ScreenServices::ScreenServices(const QTemporaryDir& dataFolder)
{
    if (!dataFolder.isValid())
        throw IOException(u"No temporary folder for the screens' data."_s);
    AppPaths::setDataFolder(dataFolder.filePath(u"Vexlane.App"_s));

    m_stock = std::make_shared<fakes::FakeStock>(StockType::Polymarket);
    m_stock->scriptedAccount =
        StockAccount{u"0x5fa1c0de00000000000000000000000000a11ce5"_s, u"Proxy"_s};
    m_stock->balances = {StockBalance{u"USDC"_s, test::dec("1250.40"), test::dec("1480.00")}};

    AppServices::Factories factories;
    // The session's own adapter first; every later login (a login card verifying its keys)
    // gets a fresh one with the same account, so that no screen disposes the session's.
    factories.stocks = [stock = m_stock,
                        first = true](StockType kind) mutable -> std::shared_ptr<BetStock> {
        if (std::exchange(first, false))
            return stock;
        auto fresh = std::make_shared<fakes::FakeStock>(kind);
        fresh->scriptedAccount = stock->scriptedAccount;
        fresh->balances = stock->balances;
        return fresh;
    };
    m_services = std::make_unique<AppServices>(std::move(factories));
    AppServices::install(m_services.get());

    StockSession& session = m_services->session();
    const std::shared_ptr<IStock> loggedIn =
        test::await(session.loginAsync(StockType::Polymarket, u"eoa"_s, u"screens"_s, QString()));
    const bool active = loggedIn && test::await(session.activateAsync(StockType::Polymarket));
    if (!active)
        throw InvalidOperationException(u"The screens' fake session did not start."_s);
}

} // namespace vexlane::screens
