#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"

namespace vexlane {

class ISecretStore;

/// Removes the protection that earlier versions put on their secret files: the system's
/// data protection for the current user, without extra entropy.
class IUnprotect {
public:
    virtual ~IUnprotect() = default;
    /// The plain bytes of `protectedBytes`. Throws CryptographicException when they cannot
    /// be unprotected (another user's file, a damaged file).
    virtual QByteArray unprotect(const QByteArray& protectedBytes) = 0;
};

/// Moves the secrets that earlier versions kept in files of their own ("<entry>.dat" in one
/// folder, each protected for the current user) into the secret store. Runs at every start;
/// once the folder is gone it does nothing. A file is deleted once its secret is in the
/// store, the store already had the entry, or it held only white space; a file whose import
/// failed is kept for the next start. The folder goes when it is empty.
class LegacySecretImport {
public:
    LegacySecretImport(QString folder, std::shared_ptr<IUnprotect> unprotect, Logger logger);

    /// Imports every file into `store`. Each failure is logged and the import goes on; it
    /// never throws.
    QCoro::Task<void> runAsync(std::shared_ptr<ISecretStore> store);

#ifdef Q_OS_WIN
    /// The system's data protection (DPAPI) for the current user.
    static std::shared_ptr<IUnprotect> systemUnprotect();
#endif

private:
    QString m_folder;
    std::shared_ptr<IUnprotect> m_unprotect;
    Logger m_logger;
};

} // namespace vexlane
