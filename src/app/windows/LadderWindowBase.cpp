/*
 * Defines the abstract ladder window's destructor out of line, and nothing else.
 */
#include "app/windows/LadderWindowBase.h"

namespace vexlane {

LadderWindowBase::~LadderWindowBase() = default;

} // namespace vexlane
