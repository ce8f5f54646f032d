#pragma once

#include <QtGlobal>

namespace vexlane {

/// The waits between the tries of a read whose figures its owner must have (a catch-up after
/// a rejoin, a read-back): the first 1 s, each next one twice the last, at most 30 s. The
/// owner makes the read again after next() while it fails, and starts over with reset() once
/// it answered or a newer read took its place.
class RetryWait {
public:
    static constexpr qint64 kFirstMs = 1'000;
    static constexpr qint64 kLongestMs = 30'000;

    /// The wait before the next try; the one after it is longer, up to kLongestMs.
    qint64 next();
    /// The wait next() would give now (for a log line before the wait is taken).
    qint64 peek() const;
    /// The next wait is kFirstMs again.
    void reset() { m_lastMs = 0; }

private:
    qint64 m_lastMs = 0;
};

} // namespace vexlane
