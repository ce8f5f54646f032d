#pragma once

#include "app/settings/AppEnums.h"
#include "app/settings/SoundOption.h"
#include "base/OrderedMap.h"

namespace vexlane {

/// The sound switches: a master switch and one option per sound event that has one.
struct SoundSettings {
    bool enabled = true;
    /// Options by event, in the order they were added; never removed.
    OrderedMap<AppSound, SoundOption> events;

    /// The stored option of `sound`; when there is none, a default option is stored first.
    /// The reference stays valid until another event is added or `events` is replaced.
    SoundOption& optionFor(AppSound sound);
};

} // namespace vexlane
