#include "engine/executors/EngineExecutor.h"

namespace vexlane {

EngineExecutor::~EngineExecutor() = default;

} // namespace vexlane
