/*
 * Defines the market windows interface's destructor outside its header.
 */
#include "app/services/IMarketWindows.h"

namespace vexlane {

IMarketWindows::~IMarketWindows() = default;

} // namespace vexlane
