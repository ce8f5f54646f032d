/*
 * Defines the sound service interface's destructor once, outside the header.
 */
#include "app/services/ISoundService.h"

namespace vexlane {

ISoundService::~ISoundService() = default;

} // namespace vexlane
