/*
 * Keeps each named secret as one keychain item and turns the backend's error codes into store
 * answers. Save, load, presence check and delete each hand one job to the backend and suspend
 * until its KeychainAnswer arrives. A refused save is thrown to the caller, while the other three
 * log the failure and return. After the wait the coroutines use only local copies, so a store
 * destroyed meanwhile is not touched.
 */
#include "app/services/KeychainSecretStore.h"

#include "app/services/SecretBytes.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

KeychainSecretStore::KeychainSecretStore(std::shared_ptr<IKeychainBackend> backend, Logger logger)
    : m_backend(std::move(backend)), m_logger(std::move(logger))
{
}

QCoro::Task<bool> KeychainSecretStore::readyAsync()
{
    co_return true;
}

QCoro::Task<void> KeychainSecretStore::saveAsync(QString name, QString secret)
{
    // The backend may outlive this store while a job runs; it is held for the call.
    const std::shared_ptr<IKeychainBackend> backend = m_backend;
    QCoro::Task<KeychainAnswer> write =
        backend->writeAsync(kService.toString(), std::move(name), std::move(secret));
    const KeychainAnswer answer = co_await std::move(write);
    if (answer.error != QKeychain::NoError)
        throw InvalidOperationException(
            u"Keychain save failed (%1): %2"_s.arg(int(answer.error)).arg(answer.errorText));
}

QCoro::Task<SecretRead> KeychainSecretStore::loadAsync(QString name)
{
    const std::shared_ptr<IKeychainBackend> backend = m_backend;
    // Copied like the backend, since the warning below is written after the wait. The name is
    // passed on by copy, not moved, because the warning needs it too.
    const Logger logger = m_logger;
    QCoro::Task<KeychainAnswer> read = backend->readAsync(kService.toString(), name);
    KeychainAnswer answer = co_await std::move(read);
    if (answer.error == QKeychain::EntryNotFound)
        co_return SecretRead::missing();
    if (answer.error != QKeychain::NoError) {
        wipeSecret(answer.data);
        logger.warn(u"Keychain load failed ({0}) for {1}", int(answer.error), name);
        co_return SecretRead::failed();
    }
    // An item that exists but holds no bytes is answered with this default value instead of
    // found().
    SecretRead secret;
    if (!answer.data.isEmpty())
        secret = SecretRead::found(QString::fromUtf8(answer.data));
    wipeSecret(answer.data);
    co_return secret;
}

QCoro::Task<SecretPresence> KeychainSecretStore::existsAsync(QString name)
{
    const std::shared_ptr<IKeychainBackend> backend = m_backend;
    const Logger logger = m_logger;
    QCoro::Task<KeychainAnswer> read = backend->readAsync(kService.toString(), name);
    KeychainAnswer answer = co_await std::move(read);
    // The check is a full read of the item, so the secret's bytes arrive here too and are wiped
    // before the outcome is looked at.
    wipeSecret(answer.data);
    switch (answer.error) {
    case QKeychain::NoError:
        co_return SecretPresence::Stored;
    case QKeychain::EntryNotFound:
        co_return SecretPresence::NotStored;
    default:
        // A locked keychain, a refused prompt: the entry may well be there.
        logger.warn(u"Keychain presence check failed ({0}) for {1}", int(answer.error), name);
        co_return SecretPresence::Unknown;
    }
}

QCoro::Task<void> KeychainSecretStore::deleteAsync(QString name)
{
    const std::shared_ptr<IKeychainBackend> backend = m_backend;
    const Logger logger = m_logger;
    QCoro::Task<KeychainAnswer> remove = backend->removeAsync(kService.toString(), name);
    const KeychainAnswer answer = co_await std::move(remove);
    // A missing entry is already the wanted result, so deleting the same name twice logs nothing.
    if (answer.error != QKeychain::NoError && answer.error != QKeychain::EntryNotFound)
        logger.warn(u"Keychain delete failed ({0}) for {1}", int(answer.error), name);
}

} // namespace vexlane
