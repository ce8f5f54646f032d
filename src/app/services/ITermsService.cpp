/*
 * Defines the terms service interface's destructor outside its header.
 */
#include "app/services/ITermsService.h"

namespace vexlane {

ITermsService::~ITermsService() = default;

} // namespace vexlane
