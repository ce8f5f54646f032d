/*
 * Defines the interface's virtual destructor once, outside the header.
 */
#include "engine/storage/IEngineStore.h"

namespace vexlane {

IEngineStore::~IEngineStore() = default;

} // namespace vexlane
