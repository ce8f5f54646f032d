#include "ScreenServices.h"

#include "ScreenTable.h"

#include <exception>
#include <utility>

#include "app/AppPaths.h"
#include "app/services/StockSession.h"
#include "base/Error.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane::screens {

namespace {

// The session's own adapter: a Polymarket account with balances.
std::shared_ptr<fakes::FakeStock> sharedStock()
{
    auto stock = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Polymarket);
    stock->scriptedAccount =
        StockAccount{u"0x5fa1c0de00000000000000000000000000a11ce5"_s, u"Proxy"_s};
    stock->balances = {StockBalance{u"USDC"_s, test::dec("1250.40"), test::dec("1480.00")}};
    return stock;
}

} // namespace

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

    m_stock = sharedStock();

    AppServices::Factories factories;
    // The session's own adapter first; every later login (a login card verifying its keys)
    // gets a fresh one with the same account, so that no screen disposes the session's.
    factories.stocks = [this, stock = m_stock,
                        first = true](StockType kind) mutable -> std::shared_ptr<BetStock> {
        if (std::exchange(first, false))
            return stock;
        if (m_next)
            return std::exchange(m_next, nullptr);
        auto fresh = std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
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

void ScreenServices::activate(const std::shared_ptr<fakes::FakeStock>& stock)
{
    StockSession& session = m_services->session();
    const StockType kind = stock->kind();
    m_next = stock;
    const std::shared_ptr<IStock> loggedIn =
        test::await(session.loginAsync(kind, u"screen"_s, u"screen"_s, QString()));
    m_next.reset();
    const bool active = loggedIn == stock && test::await(session.activateAsync(kind));
    if (!active)
        throw InvalidOperationException(u"A screen's own fake stock did not start."_s);
}

void ScreenServices::restore()
{
    StockSession& session = m_services->session();
    if (session.current() == m_stock)
        return;
    const auto stored = session.stocks().find(StockType::Polymarket);
    if (stored != session.stocks().end() && stored->second == m_stock) {
        if (!test::await(session.activateAsync(StockType::Polymarket)))
            throw InvalidOperationException(u"The screens' shared session did not come back."_s);
        return;
    }
    // A screen's own Polymarket adapter took the shared one's place, and an adapter logs in
    // once: a fresh one with the same data takes over.
    m_stock = sharedStock();
    activate(m_stock);
}

fakes::FakeStock& ScreenContext::stock(StockType kind)
{
    if (own && own->kind() == kind)
        return *own;
    auto made = std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
    made->scriptedAccount = ScreenServices::instance().stock().scriptedAccount;
    ScreenServices::instance().activate(made);
    own = std::move(made);
    return *own;
}

ScreenContext::~ScreenContext()
{
    if (!own)
        return;
    try {
        ScreenServices::instance().restore();
    } catch (const std::exception& e) {
        // The next screen would draw another screen's data: stop the program here.
        qFatal("The screens' shared session did not come back: %s", e.what());
    }
}

} // namespace vexlane::screens
