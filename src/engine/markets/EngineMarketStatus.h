#pragma once

#include <QtGlobal>

#include "base/EnumNames.h"

namespace vexlane {

/// A market's status as the engine sees it.
enum class EngineMarketStatus : quint8 {
    Unknown = 0,
    Inactive = 1,
    Open = 2,
    Live = 3,
    Suspended = 4,
    Closed = 5,
};

const EnumNames<EngineMarketStatus>& enumNames(EngineMarketStatus);

} // namespace vexlane
