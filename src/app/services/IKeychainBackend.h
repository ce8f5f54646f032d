#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <qt6keychain/keychain.h>

namespace vexlane {

/// How one keychain job ended.
struct KeychainAnswer {
    QKeychain::Error error = QKeychain::NoError;
    /// The backend's own failure text; never holds the secret.
    QString errorText;
    /// A read's stored bytes: the secret as UTF-8. The receiver wipes them after use.
    QByteArray data;
    /// What the job reported about the plaintext fallback; false on every job we start.
    bool insecureFallback = false;
};

/// The keychain jobs the secret store runs, one call per job, under a service name. The
/// program's backend runs them on QtKeychain; tests put an in-memory keychain here.
class IKeychainBackend {
public:
    virtual ~IKeychainBackend() = default;

    virtual QCoro::Task<KeychainAnswer> readAsync(QString service, QString key) = 0;
    /// Stores `secret` as UTF-8 text.
    virtual QCoro::Task<KeychainAnswer> writeAsync(QString service, QString key,
                                                   QString secret) = 0;
    virtual QCoro::Task<KeychainAnswer> removeAsync(QString service, QString key) = 0;
};

} // namespace vexlane
