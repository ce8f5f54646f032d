#pragma once

#include "app/services/IKeychainBackend.h"

namespace vexlane {

/// The keychain of this system through QtKeychain: Windows Credential Manager, the macOS
/// keychain, the Secret Service on Linux. The plaintext fallback is switched off on every
/// job, so a system without a keychain refuses instead of writing a settings file. A job
/// runs to its end even when nobody awaits it any more (its backend cannot be interrupted).
class QtKeychainBackend final : public IKeychainBackend {
public:
    QCoro::Task<KeychainAnswer> readAsync(QString service, QString key) override;
    QCoro::Task<KeychainAnswer> writeAsync(QString service, QString key, QString secret) override;
    QCoro::Task<KeychainAnswer> removeAsync(QString service, QString key) override;
};

} // namespace vexlane
