/*
 * Answers each secret-store call at once without storage: queries find nothing, deleting succeeds
 * and saving throws, so no caller believes a secret was kept.
 */
#include "app/services/UnavailableSecretStore.h"

#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

QCoro::Task<bool> UnavailableSecretStore::readyAsync()
{
    co_return false;
}

QCoro::Task<void> UnavailableSecretStore::saveAsync(QString, QString)
{
    throw PlatformNotSupportedException(u"No secure secret store on this OS."_s);
    // Never reached, but it makes the function a coroutine, so the exception travels in the task.
    co_return;
}

QCoro::Task<SecretRead> UnavailableSecretStore::loadAsync(QString)
{
    co_return SecretRead::missing();
}

QCoro::Task<SecretPresence> UnavailableSecretStore::existsAsync(QString)
{
    co_return SecretPresence::NotStored;
}

QCoro::Task<void> UnavailableSecretStore::deleteAsync(QString)
{
    co_return;
}

} // namespace vexlane
