#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/windows/connection/StockViewModel.h"
#include "base/async/Cancellation.h"

namespace vexlane {

class AppServices;
class Clock;

/// The Polymarket login card: the signer's private key, checked on every change. A
/// well-formed key is verified at once; an ill-formed one is complained about after 700 ms
/// without a further change. A stored key is verified when the card opens and again after
/// every close of the exchange session.
class PolymarketViewModel : public StockViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made through the service container")
    /// The key as typed, or the mask while a key is stored.
    Q_PROPERTY(QString signerKey READ signerKey WRITE setSignerKey NOTIFY signerKeyChanged)

public:
    /// How long an ill-formed key may stand before the complaint.
    static constexpr qint64 kComplainAfterMs = 700;

    /// `clock` times the complaint (the system clock when null) and must outlive the card.
    PolymarketViewModel(StockSession& session, ISecretStore& store, ISettingManager& settings,
                        Logger logger, INotificationShow* host, Clock* clock = nullptr,
                        QObject* parent = nullptr);
    ~PolymarketViewModel() override;

    const QString& signerKey() const { return m_signerKey; }
    /// Runs the typed-key reaction after every change.
    void setSignerKey(const QString& key);

    StockType stock() const override { return StockType::Polymarket; }
    /// Verifies again when a key is stored or the typed one is well-formed.
    void onSessionClosed() override;
    QString keySuffix() const override;
    /// None for 64 hexadecimal digits (after an optional "0x"), else what is wrong.
    std::optional<QString> validate() const override;
    QCoro::Task<bool> loginStockAsync() override;
    QCoro::Task<void> saveSecretsAsync() override;
    QCoro::Task<void> loadAsync() override;
    void clearCredentials() override;
    QCoro::Task<void> deleteSecretsAsync() override;
    QCoro::Task<void> showStoredAsync() override;
    /// Idle, and verified, stored or well-formed: after a failed verification Login tries
    /// the same key again.
    bool canLogin() const override;
    /// The field's label, "Private key".
    QString partName(const QString& suffix) const override;

Q_SIGNALS:
    void signerKeyChanged();

private:
    void onSignerKeyChanged(const QString& key);
    QCoro::Task<void> complainAsync(CancellationToken cancel);
    void cancelComplaint();

    Clock& m_clock;
    QString m_signerKey;
    std::optional<CancellationSource> m_complaint;
};

/// A new Polymarket card over the container's services, its toasts to `host`.
std::unique_ptr<PolymarketViewModel> makeViewModel(AppServices& services,
                                                   std::type_identity<PolymarketViewModel>,
                                                   INotificationShow* host);

} // namespace vexlane
