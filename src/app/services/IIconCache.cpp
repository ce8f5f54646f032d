/*
 * Defines the icon cache interface's destructor outside its header.
 */
#include "app/services/IIconCache.h"

namespace vexlane {

IIconCache::~IIconCache() = default;

} // namespace vexlane
