/*
 * Makes the program's services on demand and hands out references to them. A getter looks in its
 * slot first; on the first call it runs a maker, which uses the matching factory where one is set
 * and otherwise builds the program's own class. The maker gets its dependencies from the other
 * getters, so one request can bring up a whole chain, and each dependency lands in m_owned ahead
 * of the service that needed it. Nothing here locks. A container meant to replace the default one
 * has to be installed before callers keep references from instance().
 */
#include "app/services/AppServices.h"

#include <memory>

#include <QDir>
#include <QJSEngine>
#include <QTemporaryDir>

#include "app/diagnostics/ITelemetry.h"
#include "app/diagnostics/TelemetryService.h"
#include "app/localization/Loc.h"
#include "app/services/AutomationService.h"
#include "app/services/FavouriteStore.h"
#include "app/services/BalanceService.h"
#include "app/services/IAutomationService.h"
#include "app/services/ISecretStore.h"
#include "app/services/IStockSetup.h"
#include "app/services/PolymarketRelayerKey.h"
#include "app/services/SecretStore.h"
#include "app/services/LinkService.h"
#include "app/services/QtSoundPlayer.h"
#include "app/services/SoundService.h"
#include "app/services/OwnStateService.h"
#include "app/services/PortfolioService.h"
#include "app/AppPaths.h"
#include "app/services/IAutomationService.h"
#include "app/services/IMarketWindows.h"
#include "app/services/IStockSetup.h"
#include "app/services/IconCache.h"
#include "app/services/MarketCatalog.h"
#include "app/services/MarketOpener.h"
#include "app/services/StockSession.h"
#include "app/services/TermsService.h"
#include "app/settings/SettingManager.h"
#include "app/updates/IUpdateService.h"
#include "app/updates/UpdateService.h"
#include "base/Error.h"
#include "base/UserRuntimeFolder.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// Borrowed, not owned: whoever installs a container keeps it alive and installs null before
// destroying it. Null sends instance() to the default container.
AppServices* g_installed = nullptr;

/// The engine database of a session that keeps nothing (AppPaths::keepsNothing()): in a
/// folder of its own, private to the user, in the user's runtime folder (else the system's
/// temporary folder), removed with everything in it when the process ends.
QString scratchEngineDatabase()
{
    // Made once per process, so later calls give the same path. The folder is removed when statics
    // are destroyed at exit.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        const QString base = UserRuntimeFolder::path().value_or(QDir::tempPath());
        return std::make_unique<QTemporaryDir>(QDir(base).filePath(u"engine-XXXXXX"_s));
    }();
    // Creating the folder can fail, for instance on a full disk. The caller then gets an empty
    // path and not one inside a folder that does not exist.
    if (!folder->isValid())
        return QString();
    return folder->filePath(u"engine.db"_s);
}

/// Stands in for the market windows while the program has none to open.
class NoMarketWindows final : public IMarketWindows {
public:
    void openLadderWindow(StockMarketPtr, std::shared_ptr<const StockLadder>) override
    {
        throw InvalidOperationException(u"No market window can be opened here"_s);
    }
    void openGridWindow(StockMarketPtr) override
    {
        throw InvalidOperationException(u"No market window can be opened here"_s);
    }
    std::optional<LadderPick> ladderPick() const override { return std::nullopt; }
};

} // namespace

// The slot's address identifies the service. If A's maker asks for B and B's asks for A, the
// second guard on A's slot finds the address already in the set and throws, where the getters
// would otherwise call each other until the stack ran out. The throw comes before the insert, and
// a guard whose constructor threw is never destroyed, so the outer guard's mark stays in place.
AppServices::Building::Building(AppServices& services, const void* slot)
    : m_services(services), m_slot(slot)
{
    if (m_services.m_building.contains(slot))
        throw InvalidOperationException(
            u"A service was asked for while it was being made: its dependencies form a cycle."_s);
    m_services.m_building.insert(slot);
}

// Runs on an exception too. A maker that throws leaves its slot unset and unmarked, so the next
// request tries again.
AppServices::Building::~Building()
{
    m_services.m_building.remove(m_slot);
}

AppServices::AppServices(Factories factories, QObject* parent)
    : QObject(parent), m_factories(std::move(factories)), m_logger(u"App"_s)
{
}

AppServices::~AppServices()
{
    // Popped one by one because the standard does not fix the order in which a vector destroys its
    // elements. The session is made after telemetry, for example, so it goes first and can still
    // use telemetry while it shuts down.
    while (!m_owned.empty())
        m_owned.pop_back();
}

AppServices& AppServices::instance()
{
    // Looked up on each call, so the default container is not even made while another one is
    // installed.
    if (g_installed)
        return *g_installed;
    // Never deleted: services are used until the very end of the process.
    static AppServices* const shared = new AppServices(Factories());
    return *shared;
}

void AppServices::install(AppServices* services)
{
    g_installed = services;
}

AppServices* AppServices::create(QQmlEngine*, QJSEngine*)
{
    AppServices* shared = &instance();
    // Without this the QML engine could take the object for its own and delete it at teardown,
    // while C++ code still holds references to it. Both engine arguments go unused, so several
    // engines share one container.
    QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
    return shared;
}

ISettingManager& AppServices::settings()
{
    return resolveOr<SettingManager>(m_settings, m_factories.settings);
}

// Loc belongs to the process and is not put in m_owned, so it outlives the container.
Loc& AppServices::loc()
{
    // The texts the static Loc shows and those reached here follow one language choice.
    return Loc::instance();
}

ITelemetry& AppServices::telemetry()
{
    // The real service even in a build without a telemetry address: it then records
    // nothing, but makes the installation id that sign-in and updates carry.
    return resolve(m_telemetry, [this]() -> std::unique_ptr<ITelemetry> {
        if (m_factories.telemetry)
            return m_factories.telemetry(*this);
        // Calling settings() inside the maker puts the setting manager into m_owned first, so it
        // outlives the telemetry that refers to it.
        return std::make_unique<TelemetryService>(settings());
    });
}

IAutomationService& AppServices::automation()
{
    return resolve(m_automation, [this]() -> std::unique_ptr<IAutomationService> {
        if (m_factories.automation)
            return m_factories.automation(*this);
        return std::make_unique<AutomationService>(
            AppPaths::keepsNothing() ? scratchEngineDatabase() : AppPaths::engineDatabase());
    });
}

ISecretStore& AppServices::secretStore()
{
    return resolve(m_secretStore, [this]() -> std::unique_ptr<ISecretStore> {
        if (m_factories.secretStore)
            return m_factories.secretStore(*this);
        return SecretStore::create(m_logger);
    });
}

PolymarketRelayerKey& AppServices::relayerKey()
{
    return resolve(m_relayerKey, [this] {
        return std::make_unique<PolymarketRelayerKey>(secretStore(), m_logger);
    });
}

const QList<IStockSetup*>& AppServices::setupSteps()
{
    if (!m_setupSteps) {
        // The list holds borrowed pointers and so cannot go through resolve(); the cycle guard is
        // set by hand.
        Building building(*this, &m_setupSteps);
        QList<IStockSetup*> steps;
        for (const auto& step : std::as_const(m_factories.setupSteps))
            steps.append(&step(*this));
        // Factories replace the program's own step and do not add to it: with two factories the
        // list has two entries and no relayer key.
        if (m_factories.setupSteps.isEmpty())
            steps.append(&relayerKey());
        // Stored only once every step has been made. If one throws, the list stays unset and a
        // later call builds it from the start.
        m_setupSteps = std::move(steps);
    }
    return *m_setupSteps;
}

StockSession& AppServices::session()
{
    return resolve(m_session, [this] {
        StockFactory factory =
            m_factories.stocks ? StockFactory(m_factories.stocks) : StockFactory();
        // C++ leaves open which argument is evaluated first, so the three may be made in any
        // order. All of them exist before the session does, which is what the teardown order
        // needs.
        return std::make_unique<StockSession>(telemetry(), automation(), setupSteps(),
                                              std::move(factory));
    });
}

ISoundService& AppServices::sounds()
{
    return resolve(m_sounds, [this]() -> std::unique_ptr<ISoundService> {
        if (m_factories.sounds)
            return m_factories.sounds(*this);
        return std::make_unique<SoundService>(settings(), logger(), createSoundPlayer(logger()));
    });
}

IFavouriteStore& AppServices::favourites()
{
    return resolve(m_favourites, [this]() -> std::unique_ptr<IFavouriteStore> {
        if (m_factories.favourites)
            return m_factories.favourites(*this);
        // Asking for the favourites alone also brings up the session, and with it telemetry,
        // automation and the set-up steps.
        return std::make_unique<FavouriteStore>(settings(), session());
    });
}

ILinkService& AppServices::linkService()
{
    return resolve(m_linkService, [this]() -> std::unique_ptr<ILinkService> {
        if (m_factories.linkService)
            return m_factories.linkService(*this);
        return std::make_unique<LinkService>(session(), logger());
    });
}

IBalanceService& AppServices::balance()
{
    return resolve(m_balance, [this]() -> std::unique_ptr<IBalanceService> {
        if (m_factories.balance)
            return m_factories.balance(*this);
        return std::make_unique<BalanceService>(session(), m_logger);
    });
}

IOwnStateService& AppServices::ownState()
{
    return resolve(m_ownState, [this]() -> std::unique_ptr<IOwnStateService> {
        if (m_factories.ownState)
            return m_factories.ownState(*this);
        return std::make_unique<OwnStateService>(session(), m_logger);
    });
}

IPortfolioService& AppServices::portfolio()
{
    return resolve(m_portfolio, [this]() -> std::unique_ptr<IPortfolioService> {
        if (m_factories.portfolio)
            return m_factories.portfolio(*this);
        return std::make_unique<PortfolioService>(session(), settings(), m_logger);
    });
}

IMarketCatalog& AppServices::marketCatalog()
{
    return resolve(m_marketCatalog, [this] {
        StockSession* stocks = &session();
        // The lambda asks the session on each call, so the catalogue follows a change of the
        // current stock. The captured pointer stays valid because the session was made earlier and
        // is destroyed later.
        return std::make_unique<MarketCatalog>([stocks] { return stocks->current(); }, m_logger);
    });
}

IIconCache& AppServices::iconCache()
{
    return resolve(m_iconCache, [this] {
        // A session that keeps nothing neither reads nor keeps icons.
        return std::make_unique<IconCache>(
            m_logger, AppPaths::keepsNothing() ? QString() : AppPaths::iconsFolder());
    });
}

IMarketOpener& AppServices::marketOpener()
{
    return resolve(m_marketOpener, [this]() -> std::unique_ptr<IMarketOpener> {
        // Both are fetched before the opener is built, so they are older in m_owned and outlive
        // it.
        StockSession* stocks = &session();
        IMarketCatalog& catalog = marketCatalog();
        return std::make_unique<MarketOpener>([stocks] { return stocks->current(); }, catalog,
                                              marketWindows(), loc(), m_logger);
    });
}

IMarketWindows& AppServices::marketWindows()
{
    // The factory is asked on every call and nothing is kept here, so it must return a reference
    // to windows it holds elsewhere.
    if (m_factories.marketWindows)
        return m_factories.marketWindows(*this);
    static NoMarketWindows noWindows;
    return noWindows;
}

IUpdateService& AppServices::updates()
{
    return resolve(m_updates, [this]() -> std::unique_ptr<IUpdateService> {
        if (m_factories.updates)
            return m_factories.updates(*this);
        return std::make_unique<UpdateService>(settings(), m_logger);
    });
}

ITermsService* AppServices::termsService()
{
    // The optional tells "not asked yet" from "asked, and there is none". resolve() takes a null
    // slot for the first case and would run the factory again on each call.
    if (!m_terms) {
        Building building(*this, &m_terms);
        std::unique_ptr<ITermsService> made;
        if (m_factories.terms) {
            // A null from the factory is final: the default address is not tried after it.
            made = m_factories.terms(*this);
        } else if (const std::optional<QUrl> address = TermsService::defaultAddress()) {
            made = std::make_unique<TermsService>(*address);
        }
        // The pointer is read before ownership moves on; afterwards made is null. A null result is
        // stored as well, which settles the answer for later calls.
        m_terms = made.get();
        if (made)
            m_owned.push_back(std::shared_ptr<void>(std::move(made)));
    }
    return *m_terms;
}

} // namespace vexlane
