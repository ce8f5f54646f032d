/*
 * Looks up one event's sound option, adding a default on a miss.
 */
#include "app/settings/SoundSettings.h"

namespace vexlane {

SoundOption& SoundSettings::optionFor(AppSound sound)
{
    return events[sound];
}

} // namespace vexlane
