/*
 * Defines the interface's destructor and the shared empty snapshot.
 */
#include "app/services/IOwnStateService.h"

namespace vexlane {

const std::shared_ptr<const OwnState>& OwnState::empty()
{
    // Both read flags stay false, so it claims nothing about orders or fills.
    static const std::shared_ptr<const OwnState> instance = std::make_shared<const OwnState>();
    return instance;
}

IOwnStateService::~IOwnStateService() = default;

} // namespace vexlane
