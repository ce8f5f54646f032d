#pragma once

#include <QtGlobal>

namespace vexlane {

/// The setting of one sound event. An event without a stored option plays with these
/// defaults.
struct SoundOption {
    bool enabled = true;
    /// Percentage of full volume; the player clamps it to 0..100.
    qint32 volume = 70;

    friend bool operator==(const SoundOption&, const SoundOption&) = default;
};

} // namespace vexlane
