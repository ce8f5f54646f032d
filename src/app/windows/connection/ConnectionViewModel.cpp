/*
 * Backs the connection window with the theme, language, exchange name and version status. Theme
 * and language changes go into the settings record, are saved and then applied. The constructor
 * starts one update check, which fills the status line, waits until the application is ready and
 * then offers the update through the injected actions. Destruction cancels the token that the
 * check and the wait share.
 */
#include "app/windows/connection/ConnectionViewModel.h"

#include "app/AppInfo.h"
#include "app/AppLifecycle.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/settings/ISettingManager.h"
#include "app/updates/IUpdateService.h"
#include "app/windows/WindowManager.h"
#include "app/windows/main/StockBrand.h"
#include "base/Error.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"

namespace vexlane {

using namespace Qt::StringLiterals;

const QString ConnectionViewModel::kLatest = u"You are on the latest version"_s;
const QString ConnectionViewModel::kSwitchedOff = u"This version is switched off"_s;
const QString ConnectionViewModel::kAvailablePrefix = u"Update available: "_s;

ConnectionViewModel::ConnectionViewModel(ISettingManager& settings, IUpdateService& updates,
                                         Loc& loc, Actions actions, QObject* parent)
    : QObject(parent), m_settings(settings), m_updates(updates), m_loc(loc),
      m_actions(std::move(actions))
{
    // This text stands until checkVersionAsync() replaces it with the result.
    m_versionStatus = m_loc.t(u"Connect_CheckingUpdates"_s);
    // Every save may have changed LastStock: the exchange line reads it again.
    connect(&m_settings, &ISettingManager::changed, this, &ConnectionViewModel::stockNameChanged);
    m_lifecycle = &AppLifecycle::instance();
    connect(m_lifecycle, &AppLifecycle::ready, this, &ConnectionViewModel::readyChanged);
    const AppSettings& record = m_settings.settings();
    // A stored value other than Dark becomes Light, so m_theme holds one of these two from the
    // start.
    m_theme = record.theme == AppTheme::Dark ? AppTheme::Dark : AppTheme::Light;
    m_language = record.language;
    // The stored theme is applied directly, because setTheme() would see no change and return
    // early. The action may be unset, hence the test.
    if (m_actions.setTheme)
        m_actions.setTheme(m_theme);
    // Started last, since the coroutine can run into its first wait before the constructor returns
    // and uses the members set above.
    detach(checkVersionAsync(), u"Version check"_s, m_log);
}

ConnectionViewModel::~ConnectionViewModel()
{
    m_life.cancel();
}

QString ConnectionViewModel::stockName() const
{
    return StockBrand::name(m_settings.settings().lastStock);
}

void ConnectionViewModel::setTheme(AppTheme theme)
{
    if (!setIfChanged(m_theme, theme))
        return;
    // The record must be changed before save(), or the old theme would be written.
    m_settings.settings().theme = theme;
    m_settings.save();
    if (m_actions.setTheme)
        m_actions.setTheme(theme);
    Q_EMIT themeChanged();
}

void ConnectionViewModel::setThemeNumber(int theme)
{
    // Numbers that match no theme fall back to Light, whereas setLanguageNumber() ignores numbers
    // out of range.
    setTheme(theme == static_cast<int>(AppTheme::Dark) ? AppTheme::Dark : AppTheme::Light);
}

void ConnectionViewModel::setLanguage(AppLanguage language)
{
    if (!setIfChanged(m_language, language))
        return;
    m_settings.settings().language = language;
    m_settings.save();
    m_loc.setLanguage(language);
    Q_EMIT languageChanged();
}

void ConnectionViewModel::setLanguageNumber(int language)
{
    // The check covers everything between the two bounds, so it relies on English being the lowest
    // language value and Spanish the highest, with no gaps.
    if (language < static_cast<int>(AppLanguage::English) ||
        language > static_cast<int>(AppLanguage::Spanish))
        return;
    setLanguage(static_cast<AppLanguage>(language));
}

QString ConnectionViewModel::version() const
{
    return AppInfo::version();
}

bool ConnectionViewModel::isReady() const
{
    return m_lifecycle && m_lifecycle->isReady();
}

QString ConnectionViewModel::statusFor(const std::optional<UpdateInfo>& answer,
                                       const QString& running)
{
    // No answer counts as being up to date. The switched-off test comes before the update text, so
    // a disabled running version is reported even when the answer names a newer one; otherwise
    // version "2.1" gives "Update available: 2.1".
    if (!answer)
        return kLatest;
    if (answer->disabled(running))
        return kSwitchedOff;
    return kAvailablePrefix + answer->version;
}

QCoro::Task<void> ConnectionViewModel::checkVersionAsync()
{
    const QPointer<ConnectionViewModel> alive(this);
    const CancellationToken cancel = m_life.token();
    QCoro::Task<std::optional<UpdateInfo>> checking = m_updates.checkAsync(cancel);
    std::optional<UpdateInfo> answer = co_await std::move(checking);
    // Cancelling the token does not by itself stop this coroutine from resuming, so it checks that
    // the object still exists before storing the answer.
    if (!alive)
        co_return;
    m_update = std::move(answer);
    // The flag only ever goes from false to true here, so the signal is sent once.
    if (m_update && !m_updateAvailable) {
        m_updateAvailable = true;
        Q_EMIT updateAvailableChanged();
    }
    const QString status = statusFor(m_update, AppInfo::version());
    if (setIfChanged(m_versionStatus, status)) {
        Q_EMIT versionStatusChanged();
    }
    // Without an update there is nothing to wait for, and the status line is already final.
    if (!m_update || !m_lifecycle)
        co_return;
    // The offer waits for the terms: nothing is offered to a user who has not accepted them.
    QCoro::Task<void> ready = m_lifecycle->waitReadyAsync(cancel);
    co_await std::move(ready);
    // The wait can last as long as the user takes to accept the terms, and the window may have
    // closed by then.
    if (!alive)
        co_return;
    QCoro::Task<void> install = installAsync();
    co_await std::move(install);
}

QCoro::Task<void> ConnectionViewModel::installAsync()
{
    // Returns quietly when no update has been found or no dialog action was supplied.
    if (!m_update || !m_actions.showUpdateDialog)
        co_return;
    QCoro::Task<void> dialog = m_actions.showUpdateDialog(*m_update);
    co_await std::move(dialog);
}

std::unique_ptr<ConnectionViewModel> makeViewModel(AppServices& services,
                                                   std::type_identity<ConnectionViewModel>)
{
    ConnectionViewModel::Actions actions;
    actions.setTheme = &WindowManager::setTheme;
    actions.showUpdateDialog = [](UpdateInfo info) {
        return WindowManager::instance().showUpdateDialogAsync(info);
    };
    return std::make_unique<ConnectionViewModel>(services.settings(), services.updates(),
                                                 services.loc(), std::move(actions));
}

} // namespace vexlane
