#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "api/StockType.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "app/settings/AppEnums.h"
#include "base/Logger.h"

namespace vexlane {

class AppServices;
class IBalanceService;
class IFavouriteStore;
class IPortfolioService;
class ISettingManager;

/// What the main view shows and does: the balance texts, the hidden-balance and theme
/// choices (kept in the settings), the selected tab and the badges of the tab icons (open
/// orders, positions up or down, favourites), and the top bar's commands. Made with the main
/// window; close() ends it when that window has closed. UI thread only.
class MainViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MainWindow")
    /// The selected tab: 0 Markets, 1 Portfolio, 2 Favourites; starts at 0.
    Q_PROPERTY(int sectionIndex READ sectionIndex WRITE setSectionIndex NOTIFY sectionIndexChanged)
    /// The Markets tab is selected.
    Q_PROPERTY(bool isMarkets READ isMarkets NOTIFY isMarketsChanged)
    /// The Portfolio tab is selected.
    Q_PROPERTY(bool isOrders READ isOrders NOTIFY isOrdersChanged)
    /// The Favourites tab is selected.
    Q_PROPERTY(bool isFavourites READ isFavourites NOTIFY isFavouritesChanged)
    /// The selected tab by name: "Markets", "Portfolio" or "Favourites".
    Q_PROPERTY(QString section READ section NOTIFY sectionChanged)
    /// The account holds at least one open order.
    Q_PROPERTY(bool hasOpenOrders READ hasOpenOrders NOTIFY hasOpenOrdersChanged)
    /// The account holds at least one position.
    Q_PROPERTY(bool hasPositions READ hasPositions NOTIFY hasPositionsChanged)
    /// The known profits of the positions add up to 0 or more.
    Q_PROPERTY(bool positionsUp READ positionsUp NOTIFY positionsUpChanged)
    /// The favourite list of the connected exchange is not empty.
    Q_PROPERTY(bool hasFavourites READ hasFavourites NOTIFY hasFavouritesChanged)
    /// The available amount ("0.00"); empty without a balance.
    Q_PROPERTY(QString available READ available NOTIFY availableChanged)
    /// The total amount ("0.00"); empty without a balance.
    Q_PROPERTY(QString total READ total NOTIFY totalChanged)
    /// The currency shown before the amounts; "$" until the balance service knows another.
    Q_PROPERTY(QString balanceSymbol READ balanceSymbol NOTIFY balanceSymbolChanged)
    /// The balance figures are blurred; saved in the settings at once.
    Q_PROPERTY(
        bool balanceHidden READ balanceHidden WRITE setBalanceHidden NOTIFY balanceHiddenChanged)
    /// The colour theme: 0 light, 1 dark; applied at once, saved with the next save.
    Q_PROPERTY(int theme READ themeNumber WRITE setThemeNumber NOTIFY themeChanged)
    /// Address of the connected exchange's logo.
    Q_PROPERTY(QString stockLogo READ stockLogo CONSTANT)
    /// The session's exchange kind by number; 0 without one. The Markets tab picks its
    /// browser by it.
    Q_PROPERTY(int stockKind READ stockKind CONSTANT)
    /// Whether this build has an address for the chat channel (else its button is hidden).
    Q_PROPERTY(bool hasChatLink READ hasChatLink CONSTANT)
    /// Whether this build has an address for the community server.
    Q_PROPERTY(bool hasCommunityLink READ hasCommunityLink CONSTANT)
    Q_PROPERTY(vexlane::RelayCommand* toggleBalanceCommand READ toggleBalanceCommand CONSTANT)
    Q_PROPERTY(vexlane::RelayCommand* lockCommand READ lockCommand CONSTANT)
    Q_PROPERTY(vexlane::RelayCommand* openDocksCommand READ openDocksCommand CONSTANT)
    Q_PROPERTY(vexlane::RelayCommand* openTelegramCommand READ openTelegramCommand CONSTANT)
    Q_PROPERTY(vexlane::RelayCommand* openDiscordCommand READ openDiscordCommand CONSTANT)
    Q_PROPERTY(vexlane::AsyncCommand* openSettingsCommand READ openSettingsCommand CONSTANT)

public:
    /// What the view model asks of the rest of the program.
    struct Actions {
        /// Back to the connection window; the main window closes without asking.
        std::function<void()> backToConnection;
        /// Opens the automation workspace or brings it to the front.
        std::function<void()> openDocks;
        /// Shows the settings window; ends when it closes.
        std::function<QCoro::Task<void>()> openSettings;
        /// Switches the program's colours.
        std::function<void(AppTheme)> setTheme;
        /// Opens a web address in the browser (logging a failure).
        std::function<void(const QString&)> openLink;
        /// The chat channel's and the community server's addresses; none: no button.
        std::optional<QUrl> chatUrl;
        std::optional<QUrl> communityUrl;
    };

    /// Reads the services' state and follows their changes until close(). The services
    /// must outlive the view model; `kind` is the session's exchange kind.
    MainViewModel(ISettingManager& settings, IBalanceService& balance, IPortfolioService& portfolio,
                  IFavouriteStore& favourites, std::optional<StockType> kind, Logger logger,
                  Actions actions, QObject* parent = nullptr);
    ~MainViewModel() override;

    int sectionIndex() const { return m_sectionIndex; }
    void setSectionIndex(int index);
    bool isMarkets() const { return m_sectionIndex == 0; }
    bool isOrders() const { return m_sectionIndex == 1; }
    bool isFavourites() const { return m_sectionIndex == 2; }
    QString section() const;
    bool hasOpenOrders() const { return m_hasOpenOrders; }
    bool hasPositions() const { return m_hasPositions; }
    bool positionsUp() const { return m_positionsUp; }
    bool hasFavourites() const { return m_hasFavourites; }
    const QString& available() const { return m_available; }
    const QString& total() const { return m_total; }
    const QString& balanceSymbol() const { return m_balanceSymbol; }
    bool balanceHidden() const { return m_balanceHidden; }
    void setBalanceHidden(bool hidden);
    AppTheme theme() const { return m_theme; }
    void setTheme(AppTheme theme);
    int themeNumber() const { return static_cast<int>(m_theme); }
    /// 1 is dark; any other number is light.
    void setThemeNumber(int theme);
    const QString& stockLogo() const { return m_stockLogo; }
    int stockKind() const { return m_kind ? static_cast<int>(*m_kind) : 0; }
    bool hasChatLink() const { return m_actions.chatUrl.has_value(); }
    bool hasCommunityLink() const { return m_actions.communityUrl.has_value(); }

    RelayCommand* toggleBalanceCommand();
    RelayCommand* lockCommand();
    RelayCommand* openDocksCommand();
    RelayCommand* openTelegramCommand();
    RelayCommand* openDiscordCommand();
    AsyncCommand* openSettingsCommand();

    /// Recomputes the three portfolio badges from the portfolio service.
    void showPortfolio(const IPortfolioService& portfolio);
    /// Takes the balance service's texts.
    void onBalanceChanged();
    /// Shows the settings window and, once it has closed, takes the theme it may have set.
    QCoro::Task<void> openSettings();
    /// Ends the view model's life: stops following the services and saves the settings.
    /// Later calls do nothing.
    void close();

Q_SIGNALS:
    void sectionIndexChanged();
    void isMarketsChanged();
    void isOrdersChanged();
    void isFavouritesChanged();
    void sectionChanged();
    void hasOpenOrdersChanged();
    void hasPositionsChanged();
    void positionsUpChanged();
    void hasFavouritesChanged();
    void availableChanged();
    void totalChanged();
    void balanceSymbolChanged();
    void balanceHiddenChanged();
    void themeChanged();

private:
    void setFlag(bool& member, bool value, void (MainViewModel::*changed)());
    void setText(QString& member, const QString& value, void (MainViewModel::*changed)());
    void readFavourites();

    ISettingManager& m_settings;
    IBalanceService& m_balance;
    IPortfolioService& m_portfolio;
    IFavouriteStore& m_favourites;
    Logger m_log;
    Actions m_actions;
    std::optional<StockType> m_kind;
    QString m_stockLogo;
    int m_sectionIndex = 0;
    bool m_hasOpenOrders = false;
    bool m_hasPositions = false;
    bool m_positionsUp = true;
    bool m_hasFavourites = false;
    QString m_available;
    QString m_total;
    QString m_balanceSymbol = QStringLiteral("$");
    bool m_balanceHidden = false;
    AppTheme m_theme = AppTheme::Dark;
    bool m_closed = false;
    std::unique_ptr<RelayCommand> m_toggleBalance;
    std::unique_ptr<RelayCommand> m_lock;
    std::unique_ptr<RelayCommand> m_openDocks;
    std::unique_ptr<RelayCommand> m_openTelegram;
    std::unique_ptr<RelayCommand> m_openDiscord;
    std::unique_ptr<AsyncCommand> m_openSettings;
};

/// The main view model over `services`' settings, balance, portfolio, favourites and
/// session, doing what `actions` says.
std::unique_ptr<MainViewModel> makeViewModel(AppServices& services,
                                             std::type_identity<MainViewModel>,
                                             MainViewModel::Actions actions);

} // namespace vexlane
