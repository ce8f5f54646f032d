#pragma once

#include <memory>

#include "app/updates/IUpdatePlatform.h"

namespace vexlane {

class Logger;

/// The platform installer of the running system.
class UpdatePlatform {
public:
    /// Windows: the MSIX installer; macOS: the disk-image installer (logging to `logger`);
    /// any other system: the variant without an update path.
    static std::unique_ptr<IUpdatePlatform> create(const Logger& logger);
};

/// A system without an update path: verifying and installing both fail with "No update
/// path on this OS.".
class UnsupportedUpdatePlatform final : public IUpdatePlatform {
public:
    QString slug() const override { return {}; }
    QString packageExtension() const override { return {}; }
    bool supportsUpdates() const override { return false; }
    QCoro::Task<void> verifyAsync(QString path) override;
    QCoro::Task<void> installAsync(QString path) override;
};

} // namespace vexlane
