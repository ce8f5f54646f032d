/*
 * Defines the market catalogue interface's destructor outside its header.
 */
#include "app/services/IMarketCatalog.h"

namespace vexlane {

IMarketCatalog::~IMarketCatalog() = default;

} // namespace vexlane
