#pragma once

#include <functional>

#include <QtGlobal>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "base/async/Clock.h"

namespace vexlane {

/// A read that is made again on every tick of a `PeriodicTicker`, the polling loop of the
/// services and adapters that keep a figure fresh.
struct TickedRead {
    qint64 periodMs = 0;
    Clock* clock = nullptr;
    /// Reads once at the start, before the first tick.
    bool readFirst = true;
    /// Whether the owner still lives: asked after every read and every tick, false ends the loop.
    std::function<bool()> alive;
    std::function<QCoro::Task<void>()> read;
};

/// Runs `what.read` (first at once when `readFirst`) then on every tick while the owner lives
/// and `cancel` is not requested. A cancel stops the ticker inside the cancel, while the clock
/// surely lives, and ends the loop quietly; a read's own failure ends it with that failure.
/// Missed ticks are not queued: a slow read is followed by one read at once, then the schedule.
QCoro::Task<void> readOnEveryTick(TickedRead what, CancellationToken cancel);

} // namespace vexlane
