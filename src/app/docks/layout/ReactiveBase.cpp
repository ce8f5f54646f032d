/*
 * Gives the docking model's common base its out-of-line virtual destructor.
 */
#include "app/docks/layout/ReactiveBase.h"

namespace vexlane {

ReactiveBase::~ReactiveBase() = default;

} // namespace vexlane
