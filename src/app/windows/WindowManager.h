#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "app/services/IMarketWindows.h"
#include "app/services/LadderPick.h"
#include "app/settings/AppEnums.h"
#include "app/windows/AppWindow.h"
#include "app/windows/LadderWindowBase.h"
#include "stock/StockLadder.h"
#include "stock/StockMarket.h"

namespace vexlane {

class AppServices;
class IBalanceService;
class IMarketCatalog;
class IOwnStateService;
class IPortfolioService;
class ISoundService;
class StockSession;
struct UpdateInfo;

/// The windows of the program after start: the connection window, the main window after
/// each login, one ladder window per event and one grid window per market (tracked, placed
/// beside the main window), at most one statistics and one workspace window, the modal
/// settings and update dialogs, and the way back to the connection window.
///
/// Windows are made by the factory registered for their kind; a kind without a factory
/// opens nothing. The manager owns the windows it makes; a closed market, statistics or
/// workspace window is forgotten and deleted on the next turn of the event loop, a closed
/// main window is kept until the next login replaces it. UI thread only.
class WindowManager : public QObject, public IMarketWindows {
    Q_OBJECT

public:
    /// The services started after a login and stopped on the way back, each resolved when
    /// first needed; an empty resolver leaves its steps out.
    struct Services {
        std::function<ISoundService&()> sounds;
        std::function<IBalanceService&()> balance;
        std::function<IPortfolioService&()> portfolio;
        std::function<IOwnStateService&()> ownState;
        std::function<IMarketCatalog&()> catalog;
        std::function<StockSession&()> session;
    };

    /// The kinds of tracked market windows.
    enum class MarketKind { Ladder, Grid };

    using LadderPickFn = std::function<std::optional<LadderPick>()>;

    /// How each kind of window is made; the windows of later parts of the program register
    /// theirs, tests register stand-ins.
    struct Factories {
        /// The main window, on the screen of the given index.
        std::function<std::unique_ptr<AppWindow>(qint32 screenIndex)> main;
        /// A ladder window for an event, first showing `market` with its preloaded ladder.
        std::function<std::unique_ptr<LadderWindowBase>(StockMarketPtr market,
                                                        std::shared_ptr<const StockLadder> ladder)>
            ladder;
        /// A grid window for one market.
        std::function<std::unique_ptr<AppWindow>(StockMarketPtr market)> grid;
        /// The API statistics window.
        std::function<std::unique_ptr<AppWindow>()> apiStats;
        /// The automation workspace window, given what the ladder windows have picked.
        std::function<std::unique_ptr<AppWindow>(LadderPickFn ladderPick)> docks;
        /// The settings dialog.
        std::function<std::unique_ptr<AppWindow>()> settings;
        /// The update dialog for an update answer.
        std::function<std::unique_ptr<AppWindow>(const UpdateInfo& info)> update;
    };

    /// A manager over `services`.
    explicit WindowManager(Services services, QObject* parent = nullptr);
    /// The services of `container`.
    static Services servicesOf(AppServices& container);
    ~WindowManager() override;

    /// The process's manager: the one installed, else one over AppServices::instance(),
    /// made on first use.
    static WindowManager& instance();
    /// Makes `manager` the process's manager (null: back to the default one).
    static void install(WindowManager* manager);

    Factories& factories() { return m_factories; }

    /// The connection window, which lives for the whole run; the manager owns it.
    void setConnectionWindow(std::unique_ptr<AppWindow> window);
    AppWindow* connectionWindow() const { return m_connection.get(); }
    /// The last main window made (possibly closed since); null before the first login.
    AppWindow* mainWindow() const { return m_main.get(); }

    /// After a successful login: attaches the sounds to the balance, starts the balance and
    /// the portfolio, then shows a new main window on the connection window's screen and
    /// hides the connection window.
    void startMainWindow();
    /// Back from the main window to the connection window, in this order: sounds detached,
    /// balance and portfolio stopped; own state and market catalogue cleared; every market
    /// window and the workspace closed (the statistics window stays); the session closed;
    /// the connection window shown; the main window closed without its question.
    void backToConnection();

    /// Opens the ladder window of `market`'s event (its market id when it has no event), or,
    /// when one is open, switches it to `market` and brings it to the front.
    /// Throws InvalidOperationException when no window can be made (no factory, or one that
    /// makes none).
    void openLadderWindow(StockMarketPtr market,
                          std::shared_ptr<const StockLadder> ladder) override;
    /// Opens the grid window of `market`, or brings the open one to the front; throws as
    /// openLadderWindow does.
    void openGridWindow(StockMarketPtr market) override;
    /// What the last active ladder window has picked (else the last one opened); none
    /// without a ladder window.
    std::optional<LadderPick> ladderPick() const override;

    /// Opens the API statistics window, or brings it to the front.
    void openApiStatsWindow();
    /// Opens the automation workspace beside the main window, or brings it to the front.
    void openDocksWindow();
    AppWindow* apiStatsWindow() const { return m_apiStats.get(); }
    AppWindow* docksWindow() const { return m_docks.get(); }

    /// Shows the settings dialog modal to the dialog owner; ends when it closes.
    QCoro::Task<void> openSettingsAsync();
    /// Shows the update dialog for `info` modal to the dialog owner; ends when it closes.
    /// The dialog is made before this returns: `info` need not outlive the call.
    QCoro::Task<void> showUpdateDialogAsync(const UpdateInfo& info);
    /// The window dialogs are modal to: the main window while it is open and visible, else
    /// the connection window.
    AppWindow* dialogOwner() const;

    /// Switches the program's colours to `theme` (Dark, or Light for any other value). Does
    /// nothing before the application object exists.
    static void setTheme(AppTheme theme);

    /// The open market window of `kind` under `key` (the event id, or market id, of a
    /// ladder; the market id of a grid); null when none.
    AppWindow* marketWindow(MarketKind kind, const QString& key) const;
    /// Number of open market windows.
    int marketWindowCount() const { return static_cast<int>(m_tracked.size()); }
    /// Closes every market window and the workspace window.
    void closeMarketWindows();

    /// The key of `market`'s ladder window: its event id, else its market id.
    static QString ladderKey(const StockMarket& market);

    // The end of the program.
    /// Closes, in this order, every market window, then the statistics, workspace,
    /// connection and main windows that exist, none with its close question (the program
    /// is ending either way).
    void closeAllWindows();

private:
    struct Tracked {
        MarketKind kind;
        QString key;
        std::unique_ptr<AppWindow> window;
    };

    /// Sounds attached to the balance, balance then portfolio started.
    void startAccountServices();
    /// Sounds detached, balance then portfolio stopped, own state and catalogue cleared.
    void stopAccountServices();
    Tracked* find(MarketKind kind, const QString& key);
    void track(MarketKind kind, QString key, std::unique_ptr<AppWindow> window);
    void forget(AppWindow* window);
    void keepSingle(std::unique_ptr<AppWindow>& slot, std::unique_ptr<AppWindow> window);
    QCoro::Task<void> showDialogAsync(std::unique_ptr<AppWindow> dialog);

    Services m_services;
    Factories m_factories;
    std::unique_ptr<AppWindow> m_connection;
    std::unique_ptr<AppWindow> m_main;
    std::vector<Tracked> m_tracked;
    std::unique_ptr<AppWindow> m_apiStats;
    std::unique_ptr<AppWindow> m_docks;
    QPointer<LadderWindowBase> m_lastLadder;
};

} // namespace vexlane
