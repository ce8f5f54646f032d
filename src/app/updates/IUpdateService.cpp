/*
 * Defines the virtual destructors of both update interfaces out of line.
 */
#include "app/updates/IUpdateService.h"

#include "app/updates/IUpdatePlatform.h"

namespace vexlane {

IUpdateService::~IUpdateService() = default;

IUpdatePlatform::~IUpdatePlatform() = default;

} // namespace vexlane
