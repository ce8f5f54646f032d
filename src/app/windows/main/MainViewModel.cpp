/*
 * Keeps the state behind the main view in plain members, whose setters compare before they store,
 * so setting the same value again gives no signal. The constructor copies the first values from
 * the services; after that their changed signals lead to showPortfolio, readFavourites and
 * onBalanceChanged, which store through setFlag and setText. Choices made in the view go the other
 * way: the theme and hidden-balance setters update the member, then the settings record, then
 * signal. Commands are made on first use and call the functions in m_actions. close() cuts the
 * service connections and saves the settings.
 */
#include "app/windows/main/MainViewModel.h"

#include <QPointer>

#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "app/services/AppServices.h"
#include "app/services/IBalanceService.h"
#include "app/services/IFavouriteStore.h"
#include "app/services/IPortfolioService.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/main/StockBrand.h"
#include "base/Decimal.h"
#include "base/SetIfChanged.h"

namespace vexlane {

using namespace Qt::StringLiterals;

MainViewModel::MainViewModel(ISettingManager& settings, IBalanceService& balance,
                             IPortfolioService& portfolio, IFavouriteStore& favourites,
                             std::optional<StockType> kind, Logger logger, Actions actions,
                             QObject* parent)
    : QObject(parent), m_settings(settings), m_balance(balance), m_portfolio(portfolio),
      m_favourites(favourites), m_log(std::move(logger)), m_actions(std::move(actions)),
      m_kind(kind), m_stockLogo(StockBrand::logo(kind))
{
    connect(&m_portfolio, &IPortfolioService::changed, this,
            [this] { showPortfolio(m_portfolio); });
    showPortfolio(m_portfolio);
    connect(&m_favourites, &IFavouriteStore::changed, this, &MainViewModel::readFavourites);
    readFavourites();
    // Starting values: nothing is saved or applied for them.
    const AppSettings& record = m_settings.settings();
    // Any stored theme other than Dark starts as Light.
    m_theme = record.theme == AppTheme::Dark ? AppTheme::Dark : AppTheme::Light;
    m_available = m_balance.availableText();
    m_total = m_balance.totalText();
    m_balanceSymbol = m_balance.symbol();
    m_balanceHidden = record.hideBalance;
    connect(&m_balance, &IBalanceService::changed, this, &MainViewModel::onBalanceChanged);
}

MainViewModel::~MainViewModel() = default;

// All five signals go out on each change, without working out which flags flipped: going from 0 to
// 1 also signals isFavourites, which stays false. Any number is accepted; with 5, section() is
// empty and all three tab flags are false.
void MainViewModel::setSectionIndex(int index)
{
    if (!setIfChanged(m_sectionIndex, index))
        return;
    Q_EMIT sectionIndexChanged();
    Q_EMIT sectionChanged();
    Q_EMIT isMarketsChanged();
    Q_EMIT isOrdersChanged();
    Q_EMIT isFavouritesChanged();
}

QString MainViewModel::section() const
{
    switch (m_sectionIndex) {
    case 0:
        return u"Markets"_s;
    case 1:
        return u"Portfolio"_s;
    case 2:
        return u"Favourites"_s;
    default:
        return QString();
    }
}

void MainViewModel::setBalanceHidden(bool hidden)
{
    if (!setIfChanged(m_balanceHidden, hidden))
        return;
    // The choice is in the record and saved before the signal, so a handler that reads the
    // settings already finds the new value.
    m_settings.settings().hideBalance = hidden;
    m_settings.save();
    Q_EMIT balanceHiddenChanged();
}

void MainViewModel::setTheme(AppTheme theme)
{
    // Stopping on an equal theme also keeps openSettings() from applying the colours again when
    // the settings window left them alone.
    if (!setIfChanged(m_theme, theme))
        return;
    // Written to the file with the next save (at the latest when the view model closes).
    m_settings.settings().theme = theme;
    if (m_actions.setTheme)
        m_actions.setTheme(theme);
    Q_EMIT themeChanged();
}

void MainViewModel::setThemeNumber(int theme)
{
    setTheme(theme == static_cast<int>(AppTheme::Dark) ? AppTheme::Dark : AppTheme::Light);
}

// The caller passes the member together with its change signal as a member pointer. The value is
// stored before the signal goes out, so a handler that calls the getter sees the new one.
void MainViewModel::setFlag(bool& member, bool value, void (MainViewModel::*changed)())
{
    if (setIfChanged(member, value))
        Q_EMIT(this->*changed)();
}

void MainViewModel::setText(QString& member, const QString& value, void (MainViewModel::*changed)())
{
    if (setIfChanged(member, value))
        Q_EMIT(this->*changed)();
}

// Positions whose profit is not known are left out of the sum but still count for m_hasPositions.
// Known profits of 5 and -7.5 give -2.5, so m_positionsUp turns false.
void MainViewModel::showPortfolio(const IPortfolioService& portfolio)
{
    Decimal sum;
    for (const StockPositionPtr& position : portfolio.positions()) {
        if (position && position->pnlKnown)
            sum = sum + position->pnl;
    }
    // The flags are stored and signalled one after another, so a handler of positionsUpChanged can
    // still read the previous hasPositions and hasOpenOrders.
    setFlag(m_positionsUp, sum.sign() >= 0, &MainViewModel::positionsUpChanged);
    setFlag(m_hasPositions, portfolio.count(PortfolioPart::Positions) > 0,
            &MainViewModel::hasPositionsChanged);
    setFlag(m_hasOpenOrders, portfolio.count(PortfolioPart::OpenOrders) > 0,
            &MainViewModel::hasOpenOrdersChanged);
}

void MainViewModel::readFavourites()
{
    setFlag(m_hasFavourites, !m_favourites.bucket().isEmpty(),
            &MainViewModel::hasFavouritesChanged);
}

void MainViewModel::onBalanceChanged()
{
    setText(m_available, m_balance.availableText(), &MainViewModel::availableChanged);
    setText(m_total, m_balance.totalText(), &MainViewModel::totalChanged);
    setText(m_balanceSymbol, m_balance.symbol(), &MainViewModel::balanceSymbolChanged);
}

// The command is made on the first call and the same pointer is returned from then on, as its
// CONSTANT property requires. The view model owns it. The lambda reads m_balanceHidden when the
// command runs, so each run flips the current value.
RelayCommand* MainViewModel::toggleBalanceCommand()
{
    if (!m_toggleBalance)
        m_toggleBalance =
            std::make_unique<RelayCommand>([this] { setBalanceHidden(!m_balanceHidden); });
    return m_toggleBalance.get();
}

RelayCommand* MainViewModel::lockCommand()
{
    if (!m_lock) {
        m_lock = std::make_unique<RelayCommand>([this] {
            // An action may be left unset, and calling an empty std::function would throw.
            if (m_actions.backToConnection)
                m_actions.backToConnection();
        });
    }
    return m_lock.get();
}

RelayCommand* MainViewModel::openDocksCommand()
{
    if (!m_openDocks) {
        m_openDocks = std::make_unique<RelayCommand>([this] {
            if (m_actions.openDocks)
                m_actions.openDocks();
        });
    }
    return m_openDocks.get();
}

RelayCommand* MainViewModel::openTelegramCommand()
{
    if (!m_openTelegram) {
        m_openTelegram = std::make_unique<RelayCommand>([this] {
            // Both the address and the way to open it are optional; with either one absent the
            // command does nothing.
            if (m_actions.chatUrl && m_actions.openLink)
                m_actions.openLink(m_actions.chatUrl->toString());
        });
    }
    return m_openTelegram.get();
}

RelayCommand* MainViewModel::openDiscordCommand()
{
    if (!m_openDiscord) {
        m_openDiscord = std::make_unique<RelayCommand>([this] {
            if (m_actions.communityUrl && m_actions.openLink)
                m_actions.openLink(m_actions.communityUrl->toString());
        });
    }
    return m_openDiscord.get();
}

AsyncCommand* MainViewModel::openSettingsCommand()
{
    if (!m_openSettings)
        m_openSettings = std::make_unique<AsyncCommand>([this] { return openSettings(); });
    return m_openSettings.get();
}

QCoro::Task<void> MainViewModel::openSettings()
{
    // The view model can be destroyed while the settings window is open. This guard lives in the
    // coroutine's own frame, so it can be tested after the wait without touching a member.
    const QPointer<MainViewModel> alive(this);
    if (m_actions.openSettings) {
        QCoro::Task<void> shown = m_actions.openSettings();
        co_await std::move(shown);
    }
    if (!alive)
        co_return;
    // The settings window may have switched the theme.
    setThemeNumber(static_cast<int>(m_settings.settings().theme));
}

void MainViewModel::close()
{
    if (m_closed)
        return;
    // Set before the work below, so a repeated call returns at once.
    m_closed = true;
    m_log.info(u"Closing MainViewModel");
    // With null for both signal and slot, this drops every connection from that service to the
    // view model.
    disconnect(&m_balance, nullptr, this, nullptr);
    disconnect(&m_portfolio, nullptr, this, nullptr);
    disconnect(&m_favourites, nullptr, this, nullptr);
    // This save also writes a theme that setTheme() has so far put only in the record.
    m_settings.save();
}

// The std::type_identity argument carries no data, only the type, so overloads for different view
// models can share this function name. The exchange kind is read from the session once, here, and
// stays fixed for the view model's life.
std::unique_ptr<MainViewModel> makeViewModel(AppServices& services,
                                             std::type_identity<MainViewModel>,
                                             MainViewModel::Actions actions)
{
    return std::make_unique<MainViewModel>(
        services.settings(), services.balance(), services.portfolio(), services.favourites(),
        services.session().currentType(), services.logger(), std::move(actions));
}

} // namespace vexlane
