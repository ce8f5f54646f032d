/*
 * Defines the interface's virtual destructor out of line, giving its vtable one home.
 */
#include "polymarket/stock/IPolymarketBrowse.h"

namespace vexlane {

IPolymarketBrowse::~IPolymarketBrowse() = default;

} // namespace vexlane
