#include "app/updates/UpdateService.h"

#include <QNetworkAccessManager>

#include "app/MakerAddresses.h"
#include "app/updates/UpdatePlatform.h"
#include "app/updates/UpdateVersion.h"
#include "base/Error.h"
#include "base/async/Clock.h"

namespace vexlane {

UpdateService::UpdateService(ISettingManager& settings, const Logger& logger,
                             std::unique_ptr<IUpdatePlatform> platform, Options options)
    : m_settings(settings), m_log(logger), m_platform(std::move(platform)),
      m_options(std::move(options)), m_clock(m_options.clock ? *m_options.clock : Clock::system()),
      m_http(std::make_unique<QNetworkAccessManager>())
{
}

UpdateService::UpdateService(ISettingManager& settings, const Logger& logger)
    : UpdateService(settings, logger, UpdatePlatform::create(logger), Options())
{
}

UpdateService::~UpdateService() = default;

std::optional<QUrl> UpdateService::defaultAddress()
{
    return MakerAddresses::updateUrl();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkAsync(CancellationToken cancel)
{
    Q_UNUSED(cancel);
    co_return std::nullopt;
}

QCoro::Task<QString> UpdateService::downloadAsync(UpdateInfo info, Progress progress,
                                                  CancellationToken cancel)
{
    Q_UNUSED(info);
    Q_UNUSED(progress);
    Q_UNUSED(cancel);
    throw NotImplementedException(QStringLiteral("Downloads are not built yet."));
    co_return QString();
}

bool UpdateService::isNewer(const QString& remote) const
{
    return UpdateVersion::isNewer(remote, m_options.runningVersion);
}

QCoro::Task<QString> UpdateService::hashAsync(QString path, CancellationToken cancel)
{
    Q_UNUSED(path);
    Q_UNUSED(cancel);
    co_return QString();
}

} // namespace vexlane
