#pragma once

#include <QByteArray>

namespace vexlane {

/// Overwrites the bytes of `bytes` with zeros and empties it. Only this copy is wiped: data
/// shared with another QByteArray is detached first, so the other keeps its bytes.
inline void wipeSecret(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        // Stores through a volatile pointer are kept even though the buffer is about to go.
        volatile char* data = bytes.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            data[i] = 0;
    }
    bytes.clear();
}

} // namespace vexlane
