/*
 * Defines the interface's virtual destructor out of line, in one translation unit.
 */
#include "app/views/orders/IOrdersSection.h"

namespace vexlane {

IOrdersSection::~IOrdersSection() = default;

} // namespace vexlane
