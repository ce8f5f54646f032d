#pragma once

#include <QtGlobal>

namespace vexlane::polymarketstock {

/// How many positions one request to the data service asks for.
constexpr qint32 kPositionLimit = 100;

} // namespace vexlane::polymarketstock
