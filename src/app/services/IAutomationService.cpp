#include "app/services/IAutomationService.h"

namespace vexlane {

IAutomationService::~IAutomationService() = default;

} // namespace vexlane
