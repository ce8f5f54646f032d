/*
 * Defines the balance interface's destructor, which has no work of its own.
 */
#include "app/services/IBalanceService.h"

namespace vexlane {

IBalanceService::~IBalanceService() = default;

} // namespace vexlane
