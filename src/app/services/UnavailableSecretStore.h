#pragma once

#include "app/services/ISecretStore.h"

namespace vexlane {

/// The store of a system without a keychain: keeps nothing. Saving fails with
/// PlatformNotSupportedException "No secure secret store on this OS."; the other
/// operations behave as an empty store.
class UnavailableSecretStore final : public ISecretStore {
public:
    bool usable() const override { return false; }
    bool absent() const override { return true; }
    QCoro::Task<bool> readyAsync() override;
    QCoro::Task<void> saveAsync(QString name, QString secret) override;
    QCoro::Task<SecretRead> loadAsync(QString name) override;
    QCoro::Task<SecretPresence> existsAsync(QString name) override;
    QCoro::Task<void> deleteAsync(QString name) override;
};

} // namespace vexlane
