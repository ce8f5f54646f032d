#pragma once

#include <QString>
#include <QCoro/QCoroTask>

namespace vexlane {

/// The operating system's half of the self-updater: which packages it takes, how they are
/// verified and how one is handed to the system. UI thread; the system tools a step runs
/// are awaited, never waited for on the thread.
class IUpdatePlatform {
public:
    virtual ~IUpdatePlatform();

    /// The "platform" value of the update check ("win-x64", "osx-x64"); empty on a system
    /// without an update path.
    virtual QString slug() const = 0;
    /// The file name extension of this system's packages (".msix", ".dmg"), else empty.
    virtual QString packageExtension() const = 0;
    /// Whether this system has an update path at all (the check asks nothing otherwise).
    virtual bool supportsUpdates() const = 0;
    /// Ends when the package at `path` may be installed; throws with the reason otherwise.
    virtual QCoro::Task<void> verifyAsync(QString path) = 0;
    /// Hands the verified package at `path` to the system; throws when that fails.
    virtual QCoro::Task<void> installAsync(QString path) = 0;
};

} // namespace vexlane
