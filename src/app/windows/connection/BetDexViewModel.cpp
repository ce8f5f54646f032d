/*
 * Holds the three BetDEX credentials of a login card and moves them between the fields, the secret
 * store and the login. While nothing is stored the fields carry what was typed, and a login uses
 * them directly; once stored they carry only masks, and a login reads the real values back first.
 * Every field change passes through a setter, which updates the login state before it signals. The
 * coroutines that touch the store check after a suspension that the card still exists before they
 * use it again.
 */
#include "app/windows/connection/BetDexViewModel.h"

#include <QPointer>

#include "app/AppShared_p.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "base/SetIfChanged.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// The store entries are found by these suffixes, so changing one cuts the card off from
// credentials already saved under it. The API key's entry is the one named "signer".
constexpr QStringView kAppIdSuffix = u"appid";
constexpr QStringView kWalletSuffix = u"wallet";
constexpr QStringView kApiKeySuffix = u"signer";

using appshared::isBlank;

} // namespace

BetDexViewModel::BetDexViewModel(StockSession& session, ISecretStore& store,
                                 ISettingManager& settings, Logger logger, INotificationShow* host,
                                 QObject* parent)
    : StockViewModel(session, store, settings, std::move(logger), host, parent)
{
    openStage(/*verifyWhenStored=*/true);
}

void BetDexViewModel::setAppId(const QString& value)
{
    // An equal value stops here, so writing back the same text neither resets the verification nor
    // signals.
    if (!setIfChanged(m_appId, value))
        return;
    onTyped();
    Q_EMIT appIdChanged();
}

void BetDexViewModel::setWalletId(const QString& value)
{
    if (!setIfChanged(m_walletId, value))
        return;
    onTyped();
    Q_EMIT walletIdChanged();
}

void BetDexViewModel::setApiKey(const QString& value)
{
    if (!setIfChanged(m_apiKey, value))
        return;
    onTyped();
    Q_EMIT apiKeyChanged();
}

// Runs after the new value is in its field and before the change signal, so whoever handles the
// signal sees the updated login state.
void BetDexViewModel::onTyped()
{
    // With stored credentials the change is the mask being written: the verification stays.
    if (!isStored())
        resetState();
    refreshLogin();
}

QString BetDexViewModel::keySuffix() const
{
    return kApiKeySuffix.toString();
}

std::optional<QString> BetDexViewModel::validate() const
{
    if (isBlank(m_appId) || isBlank(m_apiKey) || isBlank(m_walletId))
        return u"BetDEX needs app ID, API key and wallet ID."_s;
    return std::nullopt;
}

// Any suffix other than the app id's and the wallet's gets the API key's label.
QString BetDexViewModel::partName(const QString& suffix) const
{
    if (suffix == kAppIdSuffix)
        return Loc::instance().t(u"Connect_AppId"_s);
    if (suffix == kWalletSuffix)
        return Loc::instance().t(u"Connect_Wallet"_s);
    return Loc::instance().t(u"Connect_ApiKey"_s);
}

// Loading blocks a login whatever else holds. The last term is true when validate returns no
// message, that is, when all three fields are filled.
bool BetDexViewModel::canLogin() const
{
    if (isLoading())
        return false;
    return verified() || isStored() || !validate();
}

QCoro::Task<bool> BetDexViewModel::loginStockAsync()
{
    // The card can be deleted while a read is pending; the guard turns null then, and the
    // coroutine ends without touching a member.
    const QPointer<BetDexViewModel> self(this);
    QString appId = m_appId.trimmed();
    QString apiKey = m_apiKey.trimmed();
    QString walletId = m_walletId.trimmed();
    if (isStored()) {
        // The fields hold masks: every credential comes back from the store, and none that
        // the keychain does not give leaves as an empty text.
        QCoro::Task<QString> readAppId = requireSecretAsync(kAppIdSuffix.toString());
        appId = co_await std::move(readAppId);
        if (!self)
            co_return false;
        QCoro::Task<QString> readApiKey = requireSecretAsync(kApiKeySuffix.toString());
        apiKey = co_await std::move(readApiKey);
        if (!self)
            co_return false;
        QCoro::Task<QString> readWallet = requireSecretAsync(kWalletSuffix.toString());
        walletId = co_await std::move(readWallet);
        if (!self)
            co_return false;
    }
    // The order here is app id, API key, wallet id, unlike the order in which the entries are
    // saved. No guard is needed after this await, since only the local result is used.
    QCoro::Task<bool> login = loginAsync(std::move(appId), std::move(apiKey), std::move(walletId));
    const bool accepted = co_await std::move(login);
    co_return accepted;
}

QCoro::Task<void> BetDexViewModel::saveSecretsAsync()
{
    const QPointer<BetDexViewModel> self(this);
    // Copied before the first suspension, so all three entries come from the same moment even if
    // the fields change while a save is pending.
    const QString walletId = m_walletId;
    const QString apiKey = m_apiKey;
    QCoro::Task<void> saveAppId = persistSecretAsync(kAppIdSuffix.toString(), m_appId);
    co_await std::move(saveAppId);
    if (!self)
        co_return;
    QCoro::Task<void> saveWallet = persistSecretAsync(kWalletSuffix.toString(), walletId);
    co_await std::move(saveWallet);
    if (!self)
        co_return;
    // The main entry, the one keySuffix names, is written last: a card deleted midway leaves it
    // untouched.
    QCoro::Task<void> saveApiKey = persistSecretAsync(kApiKeySuffix.toString(), apiKey);
    co_await std::move(saveApiKey);
}

// Only empties the fields, through the setters so that views are told; it reads nothing from the
// store and never suspends.
QCoro::Task<void> BetDexViewModel::loadAsync()
{
    setAppId(QString());
    setWalletId(QString());
    setApiKey(QString());
    co_return;
}

void BetDexViewModel::clearCredentials()
{
    setAppId(QString());
    setApiKey(QString());
    setWalletId(QString());
}

// Removes the entries in the order they are saved, so the main entry goes last here too. The
// fields are left as they are; clearCredentials empties those.
QCoro::Task<void> BetDexViewModel::deleteSecretsAsync()
{
    const QPointer<BetDexViewModel> self(this);
    QCoro::Task<void> removeAppId = deleteSecretAsync(kAppIdSuffix.toString());
    co_await std::move(removeAppId);
    if (!self)
        co_return;
    QCoro::Task<void> removeWallet = deleteSecretAsync(kWalletSuffix.toString());
    co_await std::move(removeWallet);
    if (!self)
        co_return;
    QCoro::Task<void> removeApiKey = deleteSecretAsync(kApiKeySuffix.toString());
    co_await std::move(removeApiKey);
}

// The masks go through the ordinary setters, so the card must already count as stored when this
// runs; otherwise onTyped would take them for typing and reset the state.
QCoro::Task<void> BetDexViewModel::showStoredAsync()
{
    setAppId(kMask);
    setWalletId(kMask);
    setApiKey(kMask);
    co_return;
}

// The type_identity argument carries no data and only selects this overload by card type. The card
// gets no QObject parent, so the returned pointer is its sole owner.
std::unique_ptr<BetDexViewModel>
makeViewModel(AppServices& services, std::type_identity<BetDexViewModel>, INotificationShow* host)
{
    return std::make_unique<BetDexViewModel>(
        services.session(), services.secretStore(), services.settings(),
        Logger(u"Vexlane.App.Windows.Connection.BetDexViewModel"_s), host);
}

} // namespace vexlane
