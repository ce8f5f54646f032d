/*
 * Defines the market opener interface's destructor once, outside the header.
 */
#include "app/services/IMarketOpener.h"

namespace vexlane {

IMarketOpener::~IMarketOpener() = default;

} // namespace vexlane
