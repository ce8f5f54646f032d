#include "app/services/AppServices.h"

#include <QJSEngine>

#include "app/diagnostics/ITelemetry.h"
#include "app/localization/Loc.h"
#include "app/AppPaths.h"
#include "app/services/IAutomationService.h"
#include "app/services/IMarketWindows.h"
#include "app/services/IStockSetup.h"
#include "app/services/IconCache.h"
#include "app/services/MarketCatalog.h"
#include "app/services/MarketOpener.h"
#include "app/services/StockSession.h"
#include "app/settings/SettingManager.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

AppServices* g_installed = nullptr;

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

AppServices::Building::Building(AppServices& services, const void* slot)
    : m_services(services), m_slot(slot)
{
    if (m_services.m_building.contains(slot))
        throw InvalidOperationException(
            u"A service was asked for while it was being made: its dependencies form a cycle."_s);
    m_services.m_building.insert(slot);
}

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
    while (!m_owned.empty())
        m_owned.pop_back();
}

AppServices& AppServices::instance()
{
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
    QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
    return shared;
}

ISettingManager& AppServices::settings()
{
    return resolveOr<SettingManager>(m_settings, m_factories.settings);
}

Loc& AppServices::loc()
{
    // The texts the static Loc shows and those reached here follow one language choice.
    return Loc::instance();
}

ITelemetry& AppServices::telemetry()
{
    return resolveOr<NullTelemetry>(m_telemetry, m_factories.telemetry);
}

IAutomationService& AppServices::automation()
{
    return resolveOr<NullAutomationService>(m_automation, m_factories.automation);
}

const QList<IStockSetup*>& AppServices::setupSteps()
{
    if (!m_setupSteps) {
        Building building(*this, &m_setupSteps);
        QList<IStockSetup*> steps;
        for (const auto& step : std::as_const(m_factories.setupSteps))
            steps.append(&step(*this));
        m_setupSteps = std::move(steps);
    }
    return *m_setupSteps;
}

StockSession& AppServices::session()
{
    return resolve(m_session, [this] {
        StockFactory factory =
            m_factories.stocks ? StockFactory(m_factories.stocks) : StockFactory();
        return std::make_unique<StockSession>(telemetry(), automation(), setupSteps(),
                                              std::move(factory));
    });
}

IMarketCatalog& AppServices::marketCatalog()
{
    return resolve(m_marketCatalog, [this] {
        StockSession* stocks = &session();
        return std::make_unique<MarketCatalog>([stocks] { return stocks->current(); }, m_logger);
    });
}

IIconCache& AppServices::iconCache()
{
    return resolve(m_iconCache, [this] {
        return std::make_unique<IconCache>(m_logger, AppPaths::iconsFolder());
    });
}

IMarketOpener& AppServices::marketOpener()
{
    return resolve(m_marketOpener, [this]() -> std::unique_ptr<IMarketOpener> {
        StockSession* stocks = &session();
        IMarketCatalog& catalog = marketCatalog();
        static NoMarketWindows noWindows;
        IMarketWindows* windows = &noWindows;
        if (m_factories.marketWindows)
            windows = &m_factories.marketWindows(*this);
        return std::make_unique<MarketOpener>([stocks] { return stocks->current(); }, catalog,
                                              *windows, loc(), m_logger);
    });
}

} // namespace vexlane
