#include "app/windows/connection/StockViewModel.h"

#include "app/services/ISecretStore.h"
#include "app/settings/ISettingManager.h"

using namespace Qt::StringLiterals;

namespace vexlane {

const QString StockViewModel::kMask = QString(24, QChar(0x2022));
const QString StockViewModel::kDefaultWalletKind = u"Deposit wallet"_s;

StockViewModel::StockViewModel(StockSession& session, ISecretStore& store,
                               ISettingManager& settings, Logger logger, INotificationShow* host,
                               QObject* parent)
    : QObject(parent), m_session(session), m_store(store), m_settings(settings),
      m_logger(std::move(logger)), m_host(host), m_walletKind(kDefaultWalletKind),
      m_loginCommand(new AsyncCommand([this]() { return login(); },
                                      [this]() { return loginAllowed(); }, this)),
      m_forgetCommand(new RelayCommand([this]() { forget(); }, {}, this)),
      m_toggleWalletCommand(
          new RelayCommand([this]() { setWalletHidden(!m_walletHidden); }, {}, this)),
      m_toggleBalanceCommand(
          new RelayCommand([this]() { setBalanceHidden(!m_balanceHidden); }, {}, this))
{
}

StockViewModel::~StockViewModel() = default;

void StockViewModel::setRemember(bool) {}
void StockViewModel::setWalletHidden(bool) {}
void StockViewModel::setBalanceHidden(bool) {}
bool StockViewModel::canRemember() const
{
    return false;
}
void StockViewModel::setMainWindowStarter(MainWindowStarter starter)
{
    m_startMainWindow = std::move(starter);
}
void StockViewModel::onSessionClosed() {}
QCoro::Task<void> StockViewModel::showStoredAsync()
{
    co_return;
}
bool StockViewModel::canLogin() const
{
    return false;
}
QString StockViewModel::key(const QString& suffix) const
{
    return suffix;
}
QString StockViewModel::shorten(const QString& text)
{
    return text;
}
void StockViewModel::openStage(bool) {}
QCoro::Task<void> StockViewModel::login()
{
    co_return;
}
QCoro::Task<void> StockViewModel::verifyAsync()
{
    co_return;
}
void StockViewModel::startVerify() {}
QCoro::Task<void> StockViewModel::guardAsync(std::function<QCoro::Task<void>()>)
{
    co_return;
}
QCoro::Task<void> StockViewModel::finishAsync()
{
    co_return;
}
QCoro::Task<bool> StockViewModel::describeAccountAsync()
{
    co_return false;
}
QCoro::Task<bool> StockViewModel::loginAsync(QString, QString, QString, StockSession::LoginHook)
{
    co_return false;
}
void StockViewModel::resetState() {}
void StockViewModel::forget() {}
QCoro::Task<void> StockViewModel::persistSecretAsync(QString, QString)
{
    co_return;
}
QCoro::Task<void> StockViewModel::deleteSecretAsync(QString)
{
    co_return;
}
QCoro::Task<bool> StockViewModel::hasSecretAsync(QString)
{
    co_return false;
}
QCoro::Task<QString> StockViewModel::restoreSecretAsync(QString)
{
    co_return QString();
}
void StockViewModel::notify(const QString&, const QString&, NotificationType) {}
void StockViewModel::refreshLogin() {}
void StockViewModel::setKeyBad(bool) {}
bool StockViewModel::storeUsable() const
{
    return false;
}
bool StockViewModel::loginAllowed() const
{
    return false;
}

} // namespace vexlane
