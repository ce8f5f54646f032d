#pragma once

#include <optional>
#include <utility>

#include <QtGlobal>

#include <QCoro/QCoroTask>

#include "base/async/AsyncChannel.h"
#include "base/async/Cancellation.h"
#include "engine/runtime/EngineActivity.h"

namespace vexlane {

/// The engine's hand-over queue: one reader, any number of writers, every item counted in
/// the engine's activity from its post until it is handled, dropped or drained. Writers never
/// run the reader: it resumes by a queued call.
///
/// Unbounded queues keep every item; latest-only queues hold one item and a new post
/// replaces the pending one, whose unit is given back at that moment.
template <typename T> class EngineQueue {
public:
    /// Selects the latest-only kind.
    struct LatestOnly {};
    static constexpr LatestOnly latest{};

    /// An unbounded queue on `activity`.
    explicit EngineQueue(EngineActivity& activity) : m_activity(&activity) {}
    /// A latest-only queue on `activity`.
    EngineQueue(EngineActivity& activity, LatestOnly)
        : m_activity(&activity),
          m_channel(1, ChannelFullMode::DropOldest, [a = &activity](T&&) { a->leave(1); })
    {
    }
    EngineQueue(const EngineQueue&) = delete;
    EngineQueue& operator=(const EngineQueue&) = delete;
    /// Gives back the units of whatever is still pending.
    ~EngineQueue() { close(); }

    /// Counts one unit and queues `item`; a closed queue refuses it and the unit is given
    /// back at once. Returns whether the item was taken.
    bool post(T item)
    {
        m_activity->enter();
        if (m_channel.tryWrite(std::move(item)))
            return true;
        m_activity->leave(1);
        return false;
    }

    /// Refuses further posts; pending items stay for the reader.
    void complete() { m_channel.complete(); }

    /// Refuses further posts and gives back the units of every pending item at once.
    void close()
    {
        m_channel.complete();
        qint32 drained = 0;
        while (m_channel.tryRead())
            ++drained;
        m_activity->leave(drained);
    }

    /// The reader's wait: true when an item can be taken, false once the queue is closed
    /// and empty. Throws OperationCanceledException on cancellation.
    QCoro::Task<bool> waitToRead(CancellationToken cancel) { return m_channel.waitToRead(cancel); }
    /// Takes the next pending item; its unit stays counted until `release`.
    std::optional<T> tryRead() { return m_channel.tryRead(); }
    /// Gives back the units of `count` handled items.
    void release(qint32 count = 1) { m_activity->leave(count); }

    bool isClosed() const { return m_channel.isCompleted(); }
    qsizetype count() const { return m_channel.count(); }

private:
    EngineActivity* m_activity;
    AsyncChannel<T> m_channel;
};

} // namespace vexlane
