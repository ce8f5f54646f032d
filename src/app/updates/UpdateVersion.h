#pragma once

#include <array>
#include <optional>

#include <QStringView>

namespace vexlane {

/// Version texts of the update check: two to four non-negative decimal integers joined by
/// dots (major.minor[.build[.revision]]).
class UpdateVersion {
public:
    /// The four components of `text`, a missing one as -1 (it ranks below any present one,
    /// so 1.2 is older than 1.2.0); none when `text` is not a version.
    static std::optional<std::array<qint32, 4>> parse(QStringView text);
    /// Whether `remote` is a version newer than `running`; false when either is not one.
    static bool isNewer(QStringView remote, QStringView running);
};

} // namespace vexlane
