#pragma once

#include <QString>

namespace vexlane {

class ISettingManager;

/// The installation id: a short random id made once per installation and kept in the
/// settings (InstallId). Telemetry batches, the update download and the Betfair sign-in run
/// carry it.
class Installation {
public:
    /// The stored id when it has exactly 8 characters (they are not checked). Otherwise a new
    /// one, the first 8 lower-case hexadecimal digits of a random UUID, which is stored and
    /// saved before it is returned. Never fails: a save that fails is logged by the settings
    /// manager and the id is made again at the next start.
    static QString id(ISettingManager& settings);
};

} // namespace vexlane
