#include "engine/storage/EngineStoreHold.h"

#include <map>
#include <memory>
#include <mutex>

#include <QDir>
#include <QFileInfo>

#include "base/Error.h"
#include "base/LockFile.h"
#include "base/Logger.h"

namespace vexlane {

namespace {

struct HeldLock {
    std::unique_ptr<LockFile> lock;
    int stores = 0;
};

/// The lock files this process holds, by the store file's absolute path; store threads open
/// and close, so every use is under the mutex.
std::mutex& heldMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::map<QString, HeldLock>& heldLocks()
{
    static std::map<QString, HeldLock> held;
    return held;
}

} // namespace

EngineStoreHold::EngineStoreHold(const QString& path)
    : m_key(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
{
    const std::lock_guard guard(heldMutex());
    HeldLock& held = heldLocks()[m_key];
    if (held.stores > 0) {
        ++held.stores;
        return;
    }
    const QString file = path + u".lock";
    // Held as long as the store is open: a lock that no live process holds is stale.
    auto lock = std::make_unique<LockFile>(file);
    const LockFile::Outcome outcome = lock->tryLock();
    if (outcome == LockFile::Outcome::Taken) {
        if (lock->takenOver())
            Logger(QStringLiteral("Vexlane.Engine.Store"))
                .warn(u"The engine store's lock {File}, left by {Holder}, which no longer holds "
                      u"it, was taken over.",
                      QDir::toNativeSeparators(file), lock->takenOver()->describe());
        held.lock = std::move(lock);
        held.stores = 1;
        return;
    }
    heldLocks().erase(m_key);
    if (outcome != LockFile::Outcome::Unwritable) {
        const LockFile::Holder holder = LockFile::holderOf(file);
        throw IOException(u"The engine store " + QDir::toNativeSeparators(path) +
                          u" is in use by another running program (" + holder.describe() +
                          u"); it is opened by one program at a time.");
    }
    throw IOException(u"The engine store's lock file " + QDir::toNativeSeparators(file) +
                      u" could not be written (" + lock->errorString() + u").");
}

EngineStoreHold::~EngineStoreHold()
{
    const std::lock_guard guard(heldMutex());
    const auto held = heldLocks().find(m_key);
    if (held != heldLocks().end() && --held->second.stores == 0)
        heldLocks().erase(held);
}

} // namespace vexlane
