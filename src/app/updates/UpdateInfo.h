#pragma once

#include <QString>

#include "app/AppInfo.h"

namespace vexlane {

/// The update endpoint's answer: what it offers in place of the running build. Only read,
/// never written.
struct UpdateInfo {
    /// The endpoint's own flag; kept, but nothing is decided on it.
    bool updateAvailable = false;
    /// false: the running version may no longer be used without updating.
    bool supported = true;
    /// The offered version, dotted decimal numbers ("1.4.2").
    QString version;
    /// Absolute address of the package.
    QString url;
    /// Hexadecimal SHA-256 digest of the package, compared without regard to case.
    QString sha256;
    /// Package size in bytes; the progress denominator when the download has no length.
    qint64 size = 0;

    /// Whether the running build is switched off with nothing to replace it: not supported,
    /// and the offered version is not newer than `running`.
    bool disabled(const QString& running = AppInfo::version()) const;

    bool operator==(const UpdateInfo&) const = default;
};

} // namespace vexlane
