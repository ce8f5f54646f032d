#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QList>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include "api/StockFactory.h"
#include "app/services/StockSession.h"
#include "base/Logger.h"

class QJSEngine;
class QQmlEngine;

namespace vexlane {

class IAutomationService;
class ISecretStore;
class IFavouriteStore;
class ILinkService;
class IBalanceService;
class IOwnStateService;
class IPortfolioService;
class IIconCache;
class IMarketCatalog;
class IMarketOpener;
class IMarketWindows;
class ISettingManager;
class ISoundService;
class IStockSetup;
class ITelemetry;
class IUpdateService;
class ITermsService;
class Loc;
class PolymarketRelayerKey;

/// The program's service container: every long-lived service is made here, once, when it
/// is first asked for, with the services it needs; view models are made anew for every
/// caller through create(). One instance serves the program (instance(), the QML singleton
/// `Services`); tests build their own with their fakes. Used on the UI thread. Services are
/// destroyed with the container, each before the services it was made with.
class AppServices : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Services)
    QML_SINGLETON
    /// The exchange session.
    Q_PROPERTY(vexlane::StockSession* session READ sessionObject CONSTANT)

public:
    /// How the replaceable services are made. An empty member keeps the program's own.
    struct Factories {
        std::function<std::unique_ptr<ISettingManager>(AppServices&)> settings;
        std::function<std::unique_ptr<ITelemetry>(AppServices&)> telemetry;
        std::function<std::unique_ptr<IAutomationService>(AppServices&)> automation;
        /// The session's set-up steps in order; each gives a service that lives at least
        /// as long as the container. Empty: the program's one step, the relayer key.
        QList<std::function<IStockSetup&(AppServices&)>> setupSteps;
        /// The secret store; empty: the store of this system (SecretStore::create).
        std::function<std::unique_ptr<ISecretStore>(AppServices&)> secretStore;
        /// Makes the session's adapters; empty: the adapters of this build.
        StockFactory::Creator stocks;
        // The sounds, the favourites and the link state.
        std::function<std::unique_ptr<ISoundService>(AppServices&)> sounds;
        std::function<std::unique_ptr<IFavouriteStore>(AppServices&)> favourites;
        std::function<std::unique_ptr<ILinkService>(AppServices&)> linkService;
        // Account services: empty members keep the program's own.
        std::function<std::unique_ptr<IBalanceService>(AppServices&)> balance;
        std::function<std::unique_ptr<IOwnStateService>(AppServices&)> ownState;
        std::function<std::unique_ptr<IPortfolioService>(AppServices&)> portfolio;
        /// The program's market windows, living at least as long as the container; empty:
        /// none can be opened, and every opening fails with an error.
        std::function<IMarketWindows&(AppServices&)> marketWindows;
        /// The update check and download; empty: the program's own.
        std::function<std::unique_ptr<IUpdateService>(AppServices&)> updates;
        /// The terms service, or null for none; empty: the service on this build's terms
        /// address, none when the build has none.
        std::function<std::unique_ptr<ITermsService>(AppServices&)> terms;
    };

    /// A container whose services come from `factories` where set, the program's own
    /// elsewhere (`Factories()`: all the program's own). No default constructor: QML must
    /// reach its singleton through create().
    explicit AppServices(Factories factories, QObject* parent = nullptr);
    ~AppServices() override;

    /// The process's container: the one installed, else one with the program's own
    /// services, made on first use and kept until the process ends.
    static AppServices& instance();
    /// Makes `services` the process's container (null: back to the default one). Call it
    /// before anything, QML included, asks for instance().
    static void install(AppServices* services);
    /// The QML engine's view of instance(); the engines never own it.
    static AppServices* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // In registration order, one line per service and its getter:
    //  1 the program's logger "App"           logger()
    //  2 settings manager                     settings()
    //  3 localization, the process Loc        loc()
    //  4 secret store                         secretStore()
    //  5 telemetry                            telemetry()
    //  6 automation service                   automation()
    //  7 Polymarket relayer key               relayerKey()
    //  8 session set-up steps                 setupSteps()
    //  9 exchange session                     session()
    // 10 balance service                      balance()
    // 11 own-state service                    ownState()
    // 12 portfolio service                    portfolio()
    // 13 sound service                        sounds()
    // 19 favourite store                      favourites()
    // 20 link service                         linkService()
    // 21 market catalogue                     marketCatalog()
    // 22 market opener                        marketOpener()
    // 23 icon cache                           iconCache()
    // 24 update service                       updates()
    // 33 terms service                        termsService()
    const Logger& logger() const { return m_logger; }
    ISettingManager& settings();
    Loc& loc();
    ITelemetry& telemetry();
    IAutomationService& automation();
    /// The secret store, made with the container's logger.
    ISecretStore& secretStore();
    /// The relayer key on the secret store; also the session's set-up step.
    PolymarketRelayerKey& relayerKey();
    const QList<IStockSetup*>& setupSteps();
    StockSession& session();
    ISoundService& sounds();
    IFavouriteStore& favourites();
    ILinkService& linkService();
    IBalanceService& balance();
    IOwnStateService& ownState();
    IPortfolioService& portfolio();
    IMarketCatalog& marketCatalog();
    IIconCache& iconCache();
    IMarketOpener& marketOpener();
    /// The program's market windows; without them (Factories::marketWindows empty) one
    /// whose every opening throws.
    IMarketWindows& marketWindows();
    /// The update check and download, made with the container's logger and settings.
    IUpdateService& updates();
    /// The terms service; null in a build without a terms address (the terms gate passes).
    ITermsService* termsService();

    /// A new view model of type VM, made by the `makeViewModel(AppServices&,
    /// std::type_identity<VM>, extra...)` written beside it, with the caller's `extra`
    /// arguments (such as the window's notification relay).
    template <typename VM, typename... Extra> std::unique_ptr<VM> create(Extra&&... extra)
    {
        return makeViewModel(*this, std::type_identity<VM>{}, std::forward<Extra>(extra)...);
    }

private:
    StockSession* sessionObject() { return &session(); }

    /// The singleton in `slot`, made by `make` on first use and owned by the container.
    template <typename T, typename Make> T& resolve(T*& slot, Make&& make)
    {
        if (slot)
            return *slot;
        Building building(*this, &slot);
        std::unique_ptr<T> made = make();
        slot = made.get();
        m_owned.push_back(std::shared_ptr<void>(std::move(made)));
        return *slot;
    }

    /// The singleton in `slot`, made by `factory` when set, else as a default-made `Own`.
    template <typename Own, typename T>
    T& resolveOr(T*& slot, const std::function<std::unique_ptr<T>(AppServices&)>& factory)
    {
        return resolve(slot, [&]() -> std::unique_ptr<T> {
            if (factory)
                return factory(*this);
            return std::make_unique<Own>();
        });
    }

    /// Marks a singleton as being made; asking for it meanwhile is a defect (a cycle).
    class Building {
    public:
        Building(AppServices& services, const void* slot);
        ~Building();

    private:
        AppServices& m_services;
        const void* m_slot;
    };

    Factories m_factories;
    Logger m_logger;
    QSet<const void*> m_building;
    /// What the container made, in the order it was made; destroyed backwards.
    std::vector<std::shared_ptr<void>> m_owned;

    ISettingManager* m_settings = nullptr;
    ITelemetry* m_telemetry = nullptr;
    IAutomationService* m_automation = nullptr;
    ISecretStore* m_secretStore = nullptr;
    PolymarketRelayerKey* m_relayerKey = nullptr;
    std::optional<QList<IStockSetup*>> m_setupSteps;
    StockSession* m_session = nullptr;
    ISoundService* m_sounds = nullptr;
    IFavouriteStore* m_favourites = nullptr;
    ILinkService* m_linkService = nullptr;
    IBalanceService* m_balance = nullptr;
    IOwnStateService* m_ownState = nullptr;
    IPortfolioService* m_portfolio = nullptr;
    IMarketCatalog* m_marketCatalog = nullptr;
    IIconCache* m_iconCache = nullptr;
    IMarketOpener* m_marketOpener = nullptr;
    IUpdateService* m_updates = nullptr;
    std::optional<ITermsService*> m_terms;
};

} // namespace vexlane
