#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

#include "app/services/IOwnStateService.h"
#include "base/Logger.h"
#include "base/async/AsyncMutex.h"
#include "base/async/Clock.h"

namespace vexlane {

class IStock;
class StockSession;

/// Reads the account's resting orders and its last 100 fills once for every market window
/// and hands the same snapshot to every caller for 10 seconds of the clock's UTC time, or
/// until the adapter reports a change of an own order (the snapshot no longer tells what a
/// window that opens now must show). A snapshot one of whose reads failed is handed out but
/// never kept as fresh: the next caller reads again. One
/// gate serialises refreshes; a caller that queued behind a refresh takes its result. A
/// session generation, advanced by clear(), keeps a refresh begun before it from storing.
class OwnStateService final : public IOwnStateService {
public:
    /// The session must outlive the service; `clock` tells the time of each refresh.
    OwnStateService(StockSession& session, Logger logger, Clock& clock = Clock::system());
    ~OwnStateService() override;

    QCoro::Task<OwnStatePtr> snapshotAsync(CancellationToken cancel = {}) override;
    void invalidate() override;
    void clear() override;

private:
    bool fresh() const;
    /// Makes every own-order update of `stock` invalidate the snapshot (once per adapter).
    void watch(const std::shared_ptr<IStock>& stock);
    /// A copy of the cached pointer: a coroutine's co_return moves from what it is given.
    OwnStatePtr cached() const { return m_cached; }
    QCoro::Task<OwnStatePtr> refreshAsync(CancellationToken cancel);

    StockSession& m_session;
    Logger m_log;
    Clock& m_clock;
    AsyncMutex m_gate;
    OwnStatePtr m_cached = OwnState::empty();
    /// When the cached snapshot was read; none while it is stale.
    std::optional<QDateTime> m_stamp;
    quint64 m_generation = 0;
    /// Counts invalidate() calls: a read that saw one while it ran is kept but not stamped
    /// fresh, so the next snapshot reads again and sees what changed meanwhile.
    quint64 m_invalidations = 0;
    /// The adapter whose own-order updates invalidate the snapshot, and that hook.
    QPointer<QObject> m_watched;
    QMetaObject::Connection m_watch;
    /// Expires with the service; coroutines check it after every wait.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace vexlane
