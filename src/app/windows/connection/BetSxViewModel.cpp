#include "app/windows/connection/BetSxViewModel.h"

#include <QPointer>

#include "app/services/AppServices.h"
#include "base/SetIfChanged.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr QStringView kAccountSuffix = u"apikey";
constexpr QStringView kSignerSuffix = u"signer";

} // namespace

BetSxViewModel::BetSxViewModel(StockSession& session, ISecretStore& store,
                               ISettingManager& settings, Logger logger, INotificationShow* host,
                               QObject* parent)
    : StockViewModel(session, store, settings, std::move(logger), host, parent)
{
    openStage();
}

void BetSxViewModel::setAccountKey(const QString& key)
{
    // Only Forget deletes a stored key: emptying the field keeps it.
    if (setIfChanged(m_accountKey, key))
        Q_EMIT accountKeyChanged();
}

void BetSxViewModel::setSignerKey(const QString& key)
{
    if (setIfChanged(m_signerKey, key))
        Q_EMIT signerKeyChanged();
}

QString BetSxViewModel::keySuffix() const
{
    return kSignerSuffix.toString();
}

QCoro::Task<bool> BetSxViewModel::loginStockAsync()
{
    const QPointer<BetSxViewModel> self(this);
    QString account = m_accountKey;
    QString signer = m_signerKey;
    if (isStored()) {
        // The fields hold the mask: the keys come back from the store, as they were stored.
        QCoro::Task<QString> readAccount = requireSecretAsync(kAccountSuffix.toString());
        account = co_await std::move(readAccount);
        if (!self)
            co_return false;
        QCoro::Task<QString> readSigner = requireSecretAsync(kSignerSuffix.toString());
        signer = co_await std::move(readSigner);
        if (!self)
            co_return false;
    }
    QCoro::Task<bool> login = loginAsync(std::move(account), std::move(signer), QString());
    const bool accepted = co_await std::move(login);
    co_return accepted;
}

QCoro::Task<void> BetSxViewModel::saveSecretsAsync()
{
    const QPointer<BetSxViewModel> self(this);
    const QString signer = m_signerKey;
    QCoro::Task<void> saveAccount = persistSecretAsync(kAccountSuffix.toString(), m_accountKey);
    co_await std::move(saveAccount);
    if (!self)
        co_return;
    QCoro::Task<void> saveSigner = persistSecretAsync(kSignerSuffix.toString(), signer);
    co_await std::move(saveSigner);
}

QCoro::Task<void> BetSxViewModel::loadAsync()
{
    // Nothing remembered shows as empty fields: a stored key never comes back into a field
    // in clear, also when only the account key's entry is left.
    setAccountKey(QString());
    setSignerKey(QString());
    co_return;
}

void BetSxViewModel::clearCredentials()
{
    setAccountKey(QString());
    setSignerKey(QString());
}

QCoro::Task<void> BetSxViewModel::deleteSecretsAsync()
{
    const QPointer<BetSxViewModel> self(this);
    QCoro::Task<void> removeAccount = deleteSecretAsync(kAccountSuffix.toString());
    co_await std::move(removeAccount);
    if (!self)
        co_return;
    QCoro::Task<void> removeSigner = deleteSecretAsync(kSignerSuffix.toString());
    co_await std::move(removeSigner);
}

QCoro::Task<void> BetSxViewModel::showStoredAsync()
{
    // Stored keys never come back into the fields: the mask shows that they are kept.
    setAccountKey(kMask);
    setSignerKey(kMask);
    co_return;
}

std::unique_ptr<BetSxViewModel>
makeViewModel(AppServices& services, std::type_identity<BetSxViewModel>, INotificationShow* host)
{
    return std::make_unique<BetSxViewModel>(
        services.session(), services.secretStore(), services.settings(),
        Logger(u"Vexlane.App.Windows.Connection.BetSxViewModel"_s), host);
}

} // namespace vexlane
