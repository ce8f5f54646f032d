#pragma once

#include <QString>

#include "app/diagnostics/ITelemetry.h"

namespace vexlane {

/// The wire names of the usage events.
class TelemetryKinds {
public:
    /// "start", "login", "exit"; the empty text for any other value.
    static QString name(TelemetryKind kind);
};

} // namespace vexlane
