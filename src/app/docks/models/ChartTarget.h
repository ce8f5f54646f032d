#pragma once

#include <QString>

#include "engine/EngineDateTime.h"

namespace vexlane {

/// The worker whose outcome the chart panel shows, and where its books are stored.
struct ChartTarget {
    /// The worker whose orders become markers.
    qint64 workerId = 0;
    /// The stored market row of the worker: the market key of its books.
    qint64 stockMarketId = 0;
    /// The outcome whose books are charted; empty when the worker names none.
    QString runnerId;
    /// Scheduled start of the event; the zero value means unknown.
    EngineDateTime startTime;
    /// "Event — Runner", shown above the chart.
    QString title;
    /// A worker of the running engine (its chart runs up to now), not a stored one.
    bool isLive = false;

    /// Member by member; the start times compare by their clock fields alone, whatever
    /// their kind says (a UTC and an unspecified 20:00 are the same start).
    friend bool operator==(const ChartTarget& a, const ChartTarget& b)
    {
        return a.workerId == b.workerId && a.stockMarketId == b.stockMarketId &&
               a.runnerId == b.runnerId && a.startTime.value.date() == b.startTime.value.date() &&
               a.startTime.value.time() == b.startTime.value.time() && a.title == b.title &&
               a.isLive == b.isLive;
    }
};

} // namespace vexlane
