#pragma once

#include <memory>

#include <QtGlobal>

#include <QCoro/QCoroTask>

#include "base/async/OneShot.h"

namespace vexlane {

/// Counts the engine's units of work in flight, shared by every queue of one engine. It
/// lives on the event loop's thread, like the rest of the engine.
class EngineActivity {
public:
    /// Starts idle: count 0, idle completion already complete.
    EngineActivity();
    EngineActivity(const EngineActivity&) = delete;
    EngineActivity& operator=(const EngineActivity&) = delete;

    /// One more unit in flight. Leaving idle starts a new, incomplete idle completion.
    void enter();
    /// `count` units are done; the count never goes below 0. A count of 0 or less does
    /// nothing. Reaching 0 completes the idle completion; its waiters resume by queued
    /// calls, never inside this call.
    void leave(qint32 count);

    /// Waits until no counted work is in flight: the idle completion current at the call.
    QCoro::Task<void> whenIdle() const;

    qint32 count() const noexcept { return m_count; }
    bool isIdle() const noexcept { return m_idle->isCompleted(); }

private:
    qint32 m_count = 0;
    std::shared_ptr<OneShot<void>> m_idle;
};

} // namespace vexlane
