#pragma once

#include <memory>

#include "app/services/IKeychainBackend.h"
#include "app/services/ISecretStore.h"
#include "base/Logger.h"

namespace vexlane {

/// The store on the system's keychain: one item per entry under the service "Vexlane.App",
/// keyed by the entry name, holding the secret as UTF-8 text. Made only once a probe has
/// found the keychain working, so it is always usable.
class KeychainSecretStore final : public ISecretStore {
public:
    /// The keychain service every entry is kept under.
    static constexpr QStringView kService = u"Vexlane.App";

    KeychainSecretStore(std::shared_ptr<IKeychainBackend> backend, Logger logger);

    bool usable() const override { return true; }
    bool absent() const override { return false; }
    QCoro::Task<bool> readyAsync() override;
    /// Throws InvalidOperationException "Keychain save failed ({code}): {text}" when the
    /// keychain refuses.
    QCoro::Task<void> saveAsync(QString name, QString secret) override;
    /// A read failure other than a missing entry is a Warn line and a failed read.
    QCoro::Task<SecretRead> loadAsync(QString name) override;
    /// A failure other than a missing entry is a Warn line and "could not tell".
    QCoro::Task<SecretPresence> existsAsync(QString name) override;
    /// A failure other than a missing entry is a Warn line.
    QCoro::Task<void> deleteAsync(QString name) override;

private:
    std::shared_ptr<IKeychainBackend> m_backend;
    Logger m_logger;
};

} // namespace vexlane
