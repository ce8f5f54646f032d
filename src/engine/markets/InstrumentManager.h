#pragma once

#include <memory>

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "engine/markets/EngineMarket.h"
#include "engine/runtime/EngineRuntime.h"
#include "stock/StockEnums.h"
#include "stock/StockMarket.h"

namespace vexlane {

class EngineActivity;
class IEngineStore;

/// Keeps one EngineMarket per market the engine trades, stores each as a StockMarkets row,
/// queues a Books row for every runner whose top of book changed, and passes every update
/// on to the market's workers. Owned by a shared pointer: its detached saves keep it alive.
class InstrumentManager : public std::enable_shared_from_this<InstrumentManager> {
public:
    /// One worker being set up on a market: while it lasts, the market stays kept even when
    /// its last listener leaves, so the worker still finds it when it registers. At its end
    /// a market without listeners or other openings is forgotten. Move-only.
    class Opening {
    public:
        Opening(std::shared_ptr<InstrumentManager> manager, std::shared_ptr<EngineMarket> market);
        Opening(Opening&& other) noexcept = default;
        Opening& operator=(Opening&&) = delete;
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;
        ~Opening();

    private:
        std::shared_ptr<InstrumentManager> m_manager;
        std::shared_ptr<EngineMarket> m_market;
    };

    /// `store` outlives the manager and everything it starts; so does `runtime`, unless
    /// `activityOwner` owns its activity, which every save the manager starts then holds.
    InstrumentManager(IEngineStore& store, StockType stockType, EngineRuntime runtime,
                      Logger logger, std::shared_ptr<EngineActivity> activityOwner = {});

    /// The market's engine market: the one kept, else a new one whose row is stored first.
    /// Null, with an error logged, when the row cannot be stored.
    QCoro::Task<std::shared_ptr<EngineMarket>> getAsync(StockMarketPtr market,
                                                        CancellationToken cancel);
    /// Counts one opening of `market` (from getAsync) until the result ends. Take it right
    /// after getAsync, with no wait in between.
    Opening open(const std::shared_ptr<EngineMarket>& market);
    /// Takes `workerId` out of the market's listeners and forgets the market when no
    /// listener and no opening is left. Unknown markets are ignored.
    void release(const QString& marketId, qint64 workerId);

    /// A market read by the state poller: passed to the market's workers; the first one in
    /// play sets the market's live time and saves its row.
    void onMarketUpdated(const StockMarketPtr& market);
    /// Queues Books rows for the changed tops, then passes the update to the workers.
    void onPriceUpdated(const StockPriceUpdate& update);
    void onOrderUpdated(const StockOrderUpdate& update);

    /// The kept market, or null.
    std::shared_ptr<EngineMarket> find(const QString& marketId) const
    {
        return m_markets.value(marketId);
    }
    const QHash<QString, std::shared_ptr<EngineMarket>>& markets() const { return m_markets; }

private:
    static QCoro::Task<void> saveLiveAsync(std::shared_ptr<InstrumentManager> self,
                                           std::shared_ptr<EngineMarket> market);
    /// Forgets `market` when it is the one kept and nothing listens to it or opens it.
    void forgetIfIdle(const std::shared_ptr<EngineMarket>& market);

    IEngineStore& m_store;
    StockType m_stockType;
    EngineRuntime m_runtime;
    Logger m_logger;
    std::shared_ptr<EngineActivity> m_activityOwner;
    QHash<QString, std::shared_ptr<EngineMarket>> m_markets;
};

} // namespace vexlane
