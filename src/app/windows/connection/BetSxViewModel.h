#pragma once

#include <memory>
#include <type_traits>

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/windows/connection/StockViewModel.h"

namespace vexlane {

class AppServices;

/// The SX Bet login card: an account key and a signer key, both remembered, handed to the
/// session in that order. The program has no SX Bet adapter, so its login ends in the
/// factory's refusal; no view shows this card.
class BetSxViewModel : public StockViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made through the service container")
    /// The account's API key; the mask while the keys are stored.
    Q_PROPERTY(QString accountKey READ accountKey WRITE setAccountKey NOTIFY accountKeyChanged)
    /// The signer key (the main entry); the mask while the keys are stored.
    Q_PROPERTY(QString signerKey READ signerKey WRITE setSignerKey NOTIFY signerKeyChanged)

public:
    /// Opens at once (see StockViewModel::openStage); never verifies by itself.
    BetSxViewModel(StockSession& session, ISecretStore& store, ISettingManager& settings,
                   Logger logger, INotificationShow* host, QObject* parent = nullptr);

    const QString& accountKey() const { return m_accountKey; }
    void setAccountKey(const QString& key);
    const QString& signerKey() const { return m_signerKey; }
    void setSignerKey(const QString& key);

    StockType stock() const override { return StockType::BetSx; }
    QString keySuffix() const override;
    std::optional<QString> validate() const override { return std::nullopt; }
    QCoro::Task<bool> loginStockAsync() override;
    QCoro::Task<void> saveSecretsAsync() override;
    QCoro::Task<void> loadAsync() override;
    void clearCredentials() override;
    QCoro::Task<void> deleteSecretsAsync() override;
    QCoro::Task<void> showStoredAsync() override;

Q_SIGNALS:
    void accountKeyChanged();
    void signerKeyChanged();

private:
    QString m_accountKey;
    QString m_signerKey;
};

/// A new SX Bet card over the container's services, its toasts to `host`.
std::unique_ptr<BetSxViewModel>
makeViewModel(AppServices& services, std::type_identity<BetSxViewModel>, INotificationShow* host);

} // namespace vexlane
