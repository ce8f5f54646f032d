#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/windows/connection/StockViewModel.h"

namespace vexlane {

class AppServices;

/// The BetDex login card: app id, wallet id and API key. Typing never logs in; Login is
/// possible once all three are filled (or they are stored) and verifies first. Stored
/// credentials are verified when the card opens.
class BetDexViewModel : public StockViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made through the service container")
    /// The app id, or the mask while the credentials are stored.
    Q_PROPERTY(QString appId READ appId WRITE setAppId NOTIFY appIdChanged)
    /// The wallet id, or the mask while the credentials are stored.
    Q_PROPERTY(QString walletId READ walletId WRITE setWalletId NOTIFY walletIdChanged)
    /// The API key (the main entry), or the mask while the credentials are stored.
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)

public:
    BetDexViewModel(StockSession& session, ISecretStore& store, ISettingManager& settings,
                    Logger logger, INotificationShow* host, QObject* parent = nullptr);

    const QString& appId() const { return m_appId; }
    void setAppId(const QString& value);
    const QString& walletId() const { return m_walletId; }
    void setWalletId(const QString& value);
    const QString& apiKey() const { return m_apiKey; }
    void setApiKey(const QString& value);

    StockType stock() const override { return StockType::BetDex; }
    QString keySuffix() const override;
    /// None when all three fields hold more than white space.
    std::optional<QString> validate() const override;
    QCoro::Task<bool> loginStockAsync() override;
    QCoro::Task<void> saveSecretsAsync() override;
    QCoro::Task<void> loadAsync() override;
    void clearCredentials() override;
    QCoro::Task<void> deleteSecretsAsync() override;
    QCoro::Task<void> showStoredAsync() override;
    /// Idle, and verified, stored or filled in.
    bool canLogin() const override;
    /// The field's label: "App ID", "Wallet" or "API key".
    QString partName(const QString& suffix) const override;

Q_SIGNALS:
    void appIdChanged();
    void walletIdChanged();
    void apiKeyChanged();

private:
    void onTyped();

    QString m_appId;
    QString m_walletId;
    QString m_apiKey;
};

/// A new BetDex card over the container's services, its toasts to `host`.
std::unique_ptr<BetDexViewModel>
makeViewModel(AppServices& services, std::type_identity<BetDexViewModel>, INotificationShow* host);

} // namespace vexlane
