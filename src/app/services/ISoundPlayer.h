#pragma once

#include "app/services/WaveFile.h"

namespace vexlane {

/// Plays sample data on the system's audio output. Sounds overlap.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;

    /// Starts `wave` at `volume` (0 to 1) and returns at once; never throws.
    virtual void play(const WaveFile& wave, double volume) = 0;
};

/// A player for systems without audio output: plays nothing.
class SilentSoundPlayer final : public ISoundPlayer {
public:
    void play(const WaveFile&, double) override {}
};

} // namespace vexlane
