#pragma once

#include <QString>

namespace vexlane {

/// A service of a context in the context's text: whether it is there (its own state is not
/// the context's).
inline QString serviceText(const void* service)
{
    return service ? QStringLiteral("set") : QStringLiteral("null");
}

} // namespace vexlane
