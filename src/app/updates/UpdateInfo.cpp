/*
 * Tells whether an unsupported build has no newer version to move to; a version that cannot be
 * parsed counts as not newer.
 */
#include "app/updates/UpdateInfo.h"

#include "app/updates/UpdateVersion.h"

namespace vexlane {

bool UpdateInfo::disabled(const QString& running) const
{
    return !supported && !UpdateVersion::isNewer(version, running);
}

} // namespace vexlane
