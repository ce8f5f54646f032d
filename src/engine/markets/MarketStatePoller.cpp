/*
 * Runs one repeating read per watched market and raises each market it gets. A watcher holds the
 * market's watch count, timer and cancellation; the timer's tick arms the next one and starts a
 * read. A running read shares ownership of its watcher, so a watcher can be stopped and dropped
 * from the map while its read is still ending.
 */
#include "engine/markets/MarketStatePoller.h"

#include <QPointer>

#include "base/Error.h"
#include "base/async/Async.h"
#include "engine/runtime/EngineActivity.h"

namespace vexlane {

MarketStatePoller::MarketStatePoller(std::shared_ptr<IStock> stock, EngineRuntime runtime,
                                     Logger logger, std::shared_ptr<EngineActivity> activityOwner,
                                     QObject* parent)
    : QObject(parent), m_stock(std::move(stock)), m_runtime(runtime), m_logger(std::move(logger)),
      m_activityOwner(std::move(activityOwner))
{
}

MarketStatePoller::~MarketStatePoller()
{
    clear();
}

void MarketStatePoller::watch(const QString& marketId)
{
    if (marketId.isEmpty())
        return;
    // Two watches of one market give a count of 2: the first unwatch lowers it to 1 and polling
    // goes on, the second reaches 0 and stops it.
    if (const auto it = m_watchers.constFind(marketId); it != m_watchers.cend()) {
        ++(*it)->refs;
        return;
    }
    auto watcher = std::make_shared<Watcher>(marketId, m_runtime.clock());
    m_watchers.insert(marketId, watcher);
    // The first read does not wait for the timer, so workers need not wait a full period for a
    // first state.
    poll(watcher);
    arm(watcher);
}

void MarketStatePoller::unwatch(const QString& marketId)
{
    const auto it = m_watchers.find(marketId);
    if (it == m_watchers.end())
        return;
    if (--(*it)->refs > 0)
        return;
    stop(**it);
    m_watchers.erase(it);
}

void MarketStatePoller::clear()
{
    for (const std::shared_ptr<Watcher>& w : std::as_const(m_watchers))
        stop(*w);
    m_watchers.clear();
}

qint32 MarketStatePoller::refs(const QString& marketId) const
{
    const auto it = m_watchers.constFind(marketId);
    return it == m_watchers.cend() ? 0 : (*it)->refs;
}

void MarketStatePoller::arm(const std::shared_ptr<Watcher>& watcher)
{
    // The timer belongs to the watcher, so a stopped watcher's timer never fires again.
    Watcher* w = watcher.get();
    // Captures a plain pointer: a shared one would make the watcher own itself through its timer
    // and never be freed.
    w->timer.start(kPeriodMs, [this, w] {
        const std::shared_ptr<Watcher> self = m_watchers.value(w->marketId);
        // The id may have been dropped and watched again since, in which case the map holds
        // another watcher with its own timer.
        if (self.get() != w)
            return;
        // Arming before the read keeps ticks on the period however long reads take: if the read
        // begun at 0 s ends at 7 s, the 5 s tick is skipped and the 10 s tick reads.
        arm(self);
        poll(self);
    });
}

void MarketStatePoller::stop(Watcher& watcher)
{
    // The flag backs up the cancellation: a read that completes in spite of it still raises
    // nothing.
    watcher.stopped = true;
    watcher.timer.stop();
    watcher.cancel.cancel();
}

void MarketStatePoller::poll(const std::shared_ptr<Watcher>& watcher)
{
    if (watcher->stopped || watcher->cancel.isCancellationRequested() || watcher->busy)
        return;
    // Set before the read starts, as the coroutine runs at once up to its first wait.
    watcher->busy = true;
    m_runtime.activity().enter();
    detach(readAsync(watcher), QStringLiteral("MarketStatePoller.ReadAsync"), m_logger);
}

QCoro::Task<void> MarketStatePoller::readAsync(std::shared_ptr<Watcher> watcher)
{
    const QPointer<MarketStatePoller> alive(this);
    // Held here: the read ends with the activity unit given back even after the poller and
    // its engine have gone; an activity the engine made lives on through its owner.
    const std::shared_ptr<EngineActivity> keep = m_activityOwner;
    // Taken before the wait with the copies below, because the poller and its members may be gone
    // when the read resumes.
    EngineActivity& activity = m_runtime.activity();
    const Logger logger = m_logger;
    const std::shared_ptr<IStock> stock = m_stock;
    try {
        QCoro::Task<StockMarketPtr> read =
            stock->getMarketAsync(watcher->marketId, watcher->cancel.token());
        const StockMarketPtr market = co_await std::move(read);
        // A null market, a destroyed poller or a stopped watcher ends the read without a signal.
        if (market && alive && !watcher->stopped)
            Q_EMIT changed(market);
    } catch (const OperationCanceledException&) {
    } catch (const ObjectDisposedException&) {
    } catch (const std::exception& e) {
        if (!watcher->stopped)
            logger.warn(e, u"[Engine] Market poll failed for {MarketId}", watcher->marketId);
    }
    // Reached after success and after the failures caught above; a flag left set would make poll
    // skip each later tick.
    watcher->busy = false;
    activity.leave(1);
}

} // namespace vexlane
