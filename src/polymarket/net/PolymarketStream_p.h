#pragma once

#include <QString>

namespace vexlane::polymarketnet {

/// The source the stream clients name in the call meter.
inline const QString kSource = QStringLiteral("Polymarket");

} // namespace vexlane::polymarketnet
