#pragma once

#include "base/EnumNames.h"

namespace vexlane {

/// Colour theme; Dark selects the dark variant, anything else the light one.
enum class AppTheme : qint32 { Light = 0, Dark = 1 };

/// User-interface language; each has a string file of its own.
enum class AppLanguage : qint32 { English = 0, PortugueseBrazil = 1, Italian = 2, Spanish = 3 };

/// Trading events that can play a sound.
enum class AppSound : qint32 {
    FundsIn = 0,
    OrderPlaced = 1,
    OrderMatched = 2,
    OrderCancelled = 3,
    OrderFailed = 4,
    Disconnected = 5,
};

const EnumNames<AppTheme>& enumNames(AppTheme);
const EnumNames<AppLanguage>& enumNames(AppLanguage);
const EnumNames<AppSound>& enumNames(AppSound);

} // namespace vexlane
