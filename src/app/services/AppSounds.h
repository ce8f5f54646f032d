#pragma once

#include <array>

#include <QString>

#include "app/settings/AppEnums.h"

namespace vexlane {

/// One trading sound: what the settings page lists and which asset it plays.
struct SoundEvent {
    AppSound sound;
    QString title;
    QString description;
    /// The asset's file name under the program's Media folder.
    QString file;
};

/// The fixed table of the six sounds, in AppSound order.
class AppSounds {
public:
    /// All six, in AppSound order.
    static const std::array<SoundEvent, 6>& all();
    /// The row of `sound`; a value outside the enum throws an ArgumentOutOfRangeException.
    static const SoundEvent& of(AppSound sound);
    /// The resource path of `sound`'s file.
    static QString asset(AppSound sound);
};

} // namespace vexlane
