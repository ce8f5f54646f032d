/*
 * Chooses the platform installer at compile time, so each build holds one branch of create, and
 * implements the fallback whose verify and install tasks do nothing but fail.
 */
#include "app/updates/UpdatePlatform.h"

#include "app/services/ISecretStore.h"
#include "base/Error.h"
#include "base/Logger.h"

#if defined(Q_OS_WIN)
#include "app/updates/WindowsUpdatePlatform.h"
#elif defined(Q_OS_MACOS)
#include "app/updates/MacUpdatePlatform.h"
#endif

using namespace Qt::StringLiterals;

namespace vexlane {

std::unique_ptr<IUpdatePlatform> UpdatePlatform::create(const Logger& logger)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(logger);
    return std::make_unique<WindowsUpdatePlatform>();
#elif defined(Q_OS_MACOS)
    return std::make_unique<MacUpdatePlatform>(logger);
#else
    Q_UNUSED(logger);
    return std::make_unique<UnsupportedUpdatePlatform>();
#endif
}

QCoro::Task<void> UnsupportedUpdatePlatform::verifyAsync(QString path)
{
    Q_UNUSED(path);
    throw PlatformNotSupportedException(u"No update path on this OS."_s);
    // Never reached, but it makes this function a coroutine: the exception is kept in the task and
    // comes out at co_await, not at the call.
    co_return;
}

QCoro::Task<void> UnsupportedUpdatePlatform::installAsync(QString path)
{
    Q_UNUSED(path);
    throw PlatformNotSupportedException(u"No update path on this OS."_s);
    co_return;
}

} // namespace vexlane
