/*
 * Defines the link service interface's destructor once, outside the header.
 */
#include "app/services/ILinkService.h"

namespace vexlane {

ILinkService::~ILinkService() = default;

} // namespace vexlane
