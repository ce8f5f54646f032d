/*
 * Keeps the map of traded markets and decides how long each one stays in it. A market enters
 * through getAsync once its row is stored, is held by openings and listeners, and leaves when
 * forgetIfIdle finds neither. Updates are looked up by market id, and those for a market not kept
 * are dropped. Price updates are turned into book rows before the workers hear of them.
 */
#include "engine/markets/InstrumentManager.h"

#include "base/async/Async.h"
#include "engine/runtime/EngineActivity.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"

namespace vexlane {

InstrumentManager::Opening::Opening(std::shared_ptr<InstrumentManager> manager,
                                    std::shared_ptr<EngineMarket> market)
    : m_manager(std::move(manager)), m_market(std::move(market))
{
    ++m_market->openers;
}

InstrumentManager::Opening::~Opening()
{
    // A moved-from Opening has a null market, so a count passed on by a move is given back just
    // once.
    if (!m_market)
        return;
    // The count must drop before the idle check, which would otherwise still see this opening and
    // keep the market.
    --m_market->openers;
    m_manager->forgetIfIdle(m_market);
}

InstrumentManager::InstrumentManager(IEngineStore& store, StockType stockType,
                                     EngineRuntime runtime, Logger logger,
                                     std::shared_ptr<EngineActivity> activityOwner)
    : m_store(store), m_stockType(stockType), m_runtime(runtime), m_logger(std::move(logger)),
      m_activityOwner(std::move(activityOwner))
{
}

QCoro::Task<std::shared_ptr<EngineMarket>> InstrumentManager::getAsync(StockMarketPtr market,
                                                                       CancellationToken cancel)
{
    // Keeps the manager alive across the wait below, since the caller may let go of it meanwhile.
    const std::shared_ptr<InstrumentManager> self = shared_from_this();
    if (std::shared_ptr<EngineMarket> kept = m_markets.value(market->id))
        co_return kept;
    // Stays out of the map until its row is saved, so a kept market already has the row id that
    // its book rows refer to.
    auto created = std::make_shared<EngineMarket>(market);
    try {
        QCoro::Task<qint64> save =
            m_store.saveMarketAsync(StorageMapping::toStored(*created, m_stockType), cancel);
        created->rowId = co_await std::move(save);
    } catch (const std::exception& e) {
        m_logger.error(e, u"[Engine] Market {MarketId} could not be stored", market->id);
        co_return std::shared_ptr<EngineMarket>();
    }
    // Another open of the same market may have stored it meanwhile: that one stays.
    if (std::shared_ptr<EngineMarket> kept = m_markets.value(market->id))
        co_return kept;
    // The market is kept here with no listener or opening yet, so a release of it before the
    // caller's open() would forget it.
    m_markets.insert(market->id, created);
    co_return created;
}

InstrumentManager::Opening InstrumentManager::open(const std::shared_ptr<EngineMarket>& market)
{
    return Opening(shared_from_this(), market);
}

void InstrumentManager::release(const QString& marketId, qint64 workerId)
{
    // This copy of the pointer keeps the market alive while forgetIfIdle erases it from the map.
    const std::shared_ptr<EngineMarket> market = m_markets.value(marketId);
    if (!market)
        return;
    market->listeners().remove(workerId);
    forgetIfIdle(market);
}

void InstrumentManager::forgetIfIdle(const std::shared_ptr<EngineMarket>& market)
{
    // With two workers opening, the count goes from 2 to 1 and the market stays; at 0 it still
    // stays while a listener is registered.
    if (market->openers > 0 || !market->listeners().isEmpty())
        return;
    const auto it = m_markets.find(market->marketId());
    // Compares the object as well as the id: an opening may hold an older market whose id now
    // belongs to a newer one, which must stay.
    if (it != m_markets.end() && *it == market)
        m_markets.erase(it);
}

void InstrumentManager::onMarketUpdated(const StockMarketPtr& market)
{
    const std::shared_ptr<EngineMarket> m = m_markets.value(market->id);
    if (!m)
        return;
    m->onMarketUpdated(market);
    if (market->inPlay && !m->liveAt) {
        // Set before the save starts, so the next market read in play does not start another save.
        // It stays set if the save fails.
        m->liveAt = m_runtime.utcNow();
        // Entered before the save starts; saveLiveAsync gives this unit back when it ends.
        m_runtime.activity().enter();
        detach(saveLiveAsync(shared_from_this(), m), QStringLiteral("[Engine] live time"),
               m_logger);
    }
}

QCoro::Task<void> InstrumentManager::saveLiveAsync(std::shared_ptr<InstrumentManager> self,
                                                   std::shared_ptr<EngineMarket> market)
{
    // `self` holds the activity's owner, if any: the unit is given back on a live counter
    // even when the engine is gone by the time the store answers.
    try {
        QCoro::Task<qint64> save = self->m_store.saveMarketAsync(
            StorageMapping::toStored(*market, self->m_stockType), CancellationToken::none());
        co_await std::move(save);
    } catch (const std::exception& e) {
        self->m_logger.warn(e, u"[Engine] Market {MarketId} live time could not be stored",
                            market->marketId());
    }
    // Reached after a stored row and after a caught failure alike, to match the enter in
    // onMarketUpdated.
    self->m_runtime.activity().leave(1);
}

void InstrumentManager::onPriceUpdated(const StockPriceUpdate& update)
{
    const auto it = m_markets.constFind(update.marketId);
    if (it == m_markets.cend())
        return;
    // Held: a worker that finishes while the update is passed on may release the market.
    const std::shared_ptr<EngineMarket> market = *it;
    // Read once, so all rows of one update carry the same time, both as published and as received.
    const qint64 now = m_runtime.nowMilliseconds();
    try {
        // Just the runners whose best price, size, play or market state differ from their last top
        // get a row. A failure here is logged and the workers still receive the update.
        for (const auto& [runnerId, top] : market->applyBook(update)) {
            StoredBook row;
            row.stockMarketId = market->rowId;
            row.runnerId = runnerId;
            row.level = 0;
            row.timePublish = now;
            row.timeReceived = now;
            row.inPlay = top.inPlay;
            row.backPrice = top.backPrice;
            row.backSize = top.backSize;
            row.layPrice = top.layPrice;
            row.laySize = top.laySize;
            row.state = qint32(top.state);
            m_store.addBook(std::move(row));
        }
    } catch (const std::exception& e) {
        m_logger.warn(e, u"[Engine] Price of {MarketId} could not be stored", update.marketId);
    }
    market->onPriceUpdated(update);
}

void InstrumentManager::onOrderUpdated(const StockOrderUpdate& update)
{
    const std::shared_ptr<EngineMarket> market = m_markets.value(update.marketId);
    if (market)
        market->onOrderUpdated(update);
}

} // namespace vexlane
