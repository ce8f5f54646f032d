/*
 * Hands out one shared snapshot of the account's orders and fills, and asks the session's adapter
 * only when the cached one is no longer fresh. A call first hooks the current adapter's order
 * updates, then returns the cache or passes the gate to refresh it. Two counters decide what a
 * refresh may do after its waits: a generation moved by clear() discards the result, while an
 * invalidation count moved by invalidate() only withholds the fresh stamp.
 */
#include "app/services/OwnStateService.h"

#include "app/services/StockSession.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr qint64 kFreshMs = 10'000;
constexpr qint32 kFillLimit = 100;

} // namespace

OwnStateService::OwnStateService(StockSession& session, Logger logger, Clock& clock)
    : m_session(session), m_log(std::move(logger)), m_clock(clock)
{
}

OwnStateService::~OwnStateService()
{
    // The hook's lambda captures a bare `this` without a context object, so Qt would not cut it
    // when the service goes.
    QObject::disconnect(m_watch);
}

void OwnStateService::watch(const std::shared_ptr<IStock>& stock)
{
    // m_watched turns null when its adapter is destroyed, so a new adapter at the same address is
    // still hooked.
    if (!stock || m_watched == stock.get())
        return;
    QObject::disconnect(m_watch);
    m_watched = stock.get();
    // A snapshot read before the change would show a window opened now the order as it was.
    m_watch = QObject::connect(stock.get(), &IStock::orderUpdated,
                               [this](const StockOrderUpdate&) { invalidate(); });
}

QCoro::Task<OwnStatePtr> OwnStateService::snapshotAsync(CancellationToken cancel)
{
    watch(m_session.current());
    if (fresh())
        co_return cached();
    QCoro::Task<OwnStatePtr> refresh = refreshAsync(std::move(cancel));
    co_return co_await std::move(refresh);
}

void OwnStateService::invalidate()
{
    m_stamp.reset();
    ++m_invalidations;
}

void OwnStateService::clear()
{
    m_cached = OwnState::empty();
    m_stamp.reset();
    ++m_generation;
}

bool OwnStateService::fresh() const
{
    return m_stamp && m_stamp->msecsTo(m_clock.utcNow()) < kFreshMs;
}

QCoro::Task<OwnStatePtr> OwnStateService::refreshAsync(CancellationToken cancel)
{
    std::shared_ptr<IStock> stock = m_session.current();
    if (!stock)
        co_return OwnState::empty();
    // Held in the coroutine's frame, because the service and its members may be gone after a wait.
    const std::weak_ptr<int> alive = m_life;
    const Logger log = m_log;
    const quint64 generation = m_generation;
    QCoro::Task<AsyncMutex::Guard> locking = m_gate.scopedLock(cancel);
    const AsyncMutex::Guard guard = co_await std::move(locking);
    // A refresh asked for before clear() reads nothing for the next account.
    if (alive.expired() || generation != m_generation)
        co_return OwnState::empty();
    if (fresh())
        co_return cached(); // refreshed by the caller this one queued behind

    // Taken before the first read, so an order update during either read shows as a difference at
    // the end.
    const quint64 invalidations = m_invalidations;
    auto state = std::make_shared<OwnState>();
    try {
        QCoro::Task<QList<StockOrderPtr>> orders = stock->getOpenOrdersAsync(cancel);
        state->orders = co_await std::move(orders);
        state->ordersRead = true;
    } catch (const OperationCanceledException&) {
        // A cancelled refresh stores nothing and answers with the previous snapshot.
        co_return alive.expired() ? OwnState::empty() : cached();
    } catch (const std::exception& e) {
        log.warn(e, u"Failed to read resting orders");
    }
    if (alive.expired() || generation != m_generation)
        co_return OwnState::empty();
    try {
        QCoro::Task<QList<StockTradePtr>> trades = stock->getTradeHistoryAsync(kFillLimit, cancel);
        state->trades = co_await std::move(trades);
        state->tradesRead = true;
    } catch (const OperationCanceledException&) {
        co_return alive.expired() ? OwnState::empty() : cached();
    } catch (const std::exception& e) {
        log.warn(e, u"Failed to read own fills");
    }
    if (alive.expired() || generation != m_generation)
        co_return OwnState::empty();
    // A read that failed is no fresh one: the next snapshot reads again.
    const bool whole = state->ordersRead && state->tradesRead;
    // The read flags are taken above because this move leaves `state` null.
    m_cached = std::move(state);
    if (whole && invalidations == m_invalidations)
        m_stamp = m_clock.utcNow();
    co_return cached();
}

} // namespace vexlane
