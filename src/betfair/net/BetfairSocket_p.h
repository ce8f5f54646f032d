#pragma once

#include <QString>

namespace vexlane::betfairnet {

/// The failure of a read or write on a stream that is closed.
inline QString closedMessage()
{
    return QStringLiteral("Betfair stream closed");
}

} // namespace vexlane::betfairnet
