#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QUrl>

#include "app/updates/IUpdatePlatform.h"
#include "app/updates/IUpdateService.h"
#include "base/Logger.h"

class QNetworkAccessManager;

namespace vexlane {

class Clock;
class ISettingManager;

/// The self-updater's check and download against the maker's update endpoint
/// ({address}/api/v1/update). Keeps no state between calls but its HTTP client. UI thread.
class UpdateService final : public IUpdateService {
public:
    struct Options {
        /// The endpoint's base address (https, or http on a loopback host for tests); none
        /// or any other address: no check is ever sent.
        std::optional<QUrl> address = defaultAddress();
        /// The running version text the check sends and offers are compared with.
        QString runningVersion = AppInfo::version();
        /// The longest the whole check may take.
        qint64 checkTimeoutMs = kCheckTimeoutMs;
        /// The folder the packages are downloaded into; empty: the user's temporary folder.
        QString tempFolder;
        Clock* clock = nullptr;
    };

    /// A service over `platform`; `settings` gives the installation id sent with downloads.
    UpdateService(ISettingManager& settings, const Logger& logger,
                  std::unique_ptr<IUpdatePlatform> platform, Options options);
    /// The program's service: this build's address and this system's platform.
    UpdateService(ISettingManager& settings, const Logger& logger);
    ~UpdateService() override;

    /// This build's update address; none when it has none.
    static std::optional<QUrl> defaultAddress();

    QCoro::Task<std::optional<UpdateInfo>> checkAsync(CancellationToken cancel = {}) override;
    QCoro::Task<QString> downloadAsync(UpdateInfo info, Progress progress = {},
                                       CancellationToken cancel = {}) override;
    IUpdatePlatform& platform() override { return *m_platform; }

    /// Whether `remote` is a version newer than the running one.
    bool isNewer(const QString& remote) const;
    /// The SHA-256 digest of the file at `path`, 64 lower-case hexadecimal digits.
    static QCoro::Task<QString> hashAsync(QString path, CancellationToken cancel = {});

    static constexpr qint64 kCheckTimeoutMs = 10'000;
    /// The client's limit for a download's response headers.
    static constexpr qint64 kClientTimeoutMs = 600'000;
    /// The copy buffer of a download.
    static constexpr qint64 kCopyBuffer = 81'920;

private:
    QString userAgent() const;
    QUrl checkUrl() const;

    ISettingManager& m_settings;
    Logger m_log;
    std::unique_ptr<IUpdatePlatform> m_platform;
    Options m_options;
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_http;
};

} // namespace vexlane
