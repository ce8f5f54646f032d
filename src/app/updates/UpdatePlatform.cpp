#include "app/updates/UpdatePlatform.h"

#include "app/services/ISecretStore.h"
#include "base/Error.h"
#include "base/Logger.h"

namespace vexlane {

std::unique_ptr<IUpdatePlatform> UpdatePlatform::create(const Logger& logger)
{
    Q_UNUSED(logger);
    return std::make_unique<UnsupportedUpdatePlatform>();
}

void UnsupportedUpdatePlatform::verify(const QString& path)
{
    Q_UNUSED(path);
    throw PlatformNotSupportedException(QStringLiteral("No update path on this OS."));
}

void UnsupportedUpdatePlatform::install(const QString& path)
{
    Q_UNUSED(path);
    throw PlatformNotSupportedException(QStringLiteral("No update path on this OS."));
}

} // namespace vexlane
