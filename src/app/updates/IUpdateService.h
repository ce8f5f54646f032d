#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QCoro/QCoroTask>

#include "app/updates/UpdateInfo.h"
#include "base/async/Cancellation.h"

namespace vexlane {

class IUpdatePlatform;

/// Asks the maker's update endpoint whether the running build should be replaced, and
/// downloads, checks and verifies the offered package. Installs nothing itself. UI thread.
class IUpdateService {
public:
    /// Receives download fractions (bytes read ÷ expected length; not clamped to 1).
    using Progress = std::function<void(double)>;

    virtual ~IUpdateService();

    /// The offer for this build, or none: nothing to offer, no update path on this system,
    /// no update address in this build, or a failed check (logged). Never throws.
    virtual QCoro::Task<std::optional<UpdateInfo>> checkAsync(CancellationToken cancel = {}) = 0;
    /// Downloads the package of `info`, checks its SHA-256 and verifies it with the
    /// platform; returns the package file's full path. Every failure is thrown, with a
    /// message that may be shown or logged; a package that fails its checksum or the
    /// verification is deleted first.
    virtual QCoro::Task<QString> downloadAsync(UpdateInfo info, Progress progress = {},
                                               CancellationToken cancel = {}) = 0;
    /// The platform installer the service verifies with; the update window installs with it.
    virtual IUpdatePlatform& platform() = 0;
};

} // namespace vexlane
