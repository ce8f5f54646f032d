#pragma once

#include <optional>

#include <QString>

namespace vexlane {

/// One-line descriptions of the operating system.
class OsName {
public:
    /// The system description of the Betfair sign-in run: on Windows the product name,
    /// display version and build from the registry; elsewhere, or when the registry cannot
    /// be read, runtime() cut to 64 characters. Never fails.
    static QString describe();

    /// The operating system as the runtime reports it: the product name and the kernel
    /// version ("Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64"); telemetry sends this.
    static QString runtime();

    /// The Windows description from the registry values: `productName` (none: "Windows"),
    /// with every "Windows 10" read as "Windows 11" from build 22000 on, then a blank and
    /// the `displayVersion` when it is not empty, then the build in parentheses; cut to 64
    /// characters.
    static QString windows(const std::optional<QString>& productName,
                           const std::optional<QString>& displayVersion, int build);

    /// The longest description allowed.
    static constexpr qsizetype kMaxLength = 64;
};

} // namespace vexlane
