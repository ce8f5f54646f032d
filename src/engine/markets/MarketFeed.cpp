/*
 * Routes events from the exchange adapter and the state poller into the instrument manager, and
 * raises its own signals for order updates that may concern finished workers. The constructor
 * makes the three connections, watchAsync starts polling and subscribes a market, and dispose cuts
 * the connections and stops polling.
 */
#include "engine/markets/MarketFeed.h"

#include "base/Error.h"
#include "engine/markets/InstrumentManager.h"
#include "engine/markets/MarketStatePoller.h"

namespace vexlane {

namespace {

/// Whether `update` shows its order working with size left.
bool works(const StockOrderUpdate& update)
{
    // Both conditions are needed: a partly matched order with 3 remaining works, while one with 0
    // remaining does not.
    const bool live = update.status == StockOrderStatus::Unmatched ||
                      update.status == StockOrderStatus::PartiallyMatched;
    return live && update.remaining > Decimal();
}

} // namespace

MarketFeed::MarketFeed(std::shared_ptr<IStock> stock,
                       std::shared_ptr<InstrumentManager> instruments, EngineRuntime runtime,
                       Logger logger, std::shared_ptr<EngineActivity> activityOwner,
                       QObject* parent)
    : QObject(parent), m_stock(std::move(stock)), m_instruments(std::move(instruments)),
      m_logger(std::move(logger)), m_poller(std::make_unique<MarketStatePoller>(
                                       m_stock, runtime, m_logger, std::move(activityOwner)))
{
    // The handlers capture a plain pointer, which holds because m_instruments owns the manager and
    // dispose cuts the handlers before that member goes.
    InstrumentManager* im = m_instruments.get();
    m_changedHandler = connect(m_poller.get(), &MarketStatePoller::changed, this,
                               [im](const StockMarketPtr& market) { im->onMarketUpdated(market); });
    m_priceHandler =
        connect(m_stock.get(), &IStock::priceUpdated, this, [im](const StockPriceUpdate& update) {
            if (!update.marketId.isEmpty())
                im->onPriceUpdated(update);
        });
    m_orderHandler = connect(m_stock.get(), &IStock::orderUpdated, this,
                             [this, im](const StockOrderUpdate& update) {
                                 if (!update.marketId.isEmpty())
                                     im->onOrderUpdated(update);
                                 // Also runs for an update without a market id. Withdrawn fills
                                 // come first, so an update that takes fills back and leaves size
                                 // working raises just `withdrawn`.
                                 if (!update.withdrawn.isEmpty())
                                     Q_EMIT withdrawn(update);
                                 else if (works(update))
                                     Q_EMIT working(update);
                             });
}

MarketFeed::~MarketFeed()
{
    dispose();
}

QCoro::Task<void> MarketFeed::watchAsync(QString marketId, CancellationToken cancel)
{
    // Comes before the wait, so state polling runs even while the subscription is pending, fails
    // or is cancelled.
    m_poller->watch(marketId);
    // The stock and logger are copied into the coroutine, so nothing after the wait reads the
    // feed's members.
    const std::shared_ptr<IStock> stock = m_stock;
    const Logger logger = m_logger;
    try {
        QCoro::Task<void> subscribe = stock->subscribeMarketsAsync(QStringList{marketId}, cancel);
        co_await std::move(subscribe);
    } catch (const OperationCanceledException&) {
        // Cancellation goes on to the caller, while other failures end in the log.
        throw;
    } catch (const std::exception& e) {
        logger.warn(e, u"[Engine] Market {MarketId} subscription failed", marketId);
    }
}

void MarketFeed::dispose()
{
    // Can run twice, by hand and then from the destructor: cutting a cut connection and clearing
    // an empty poller do nothing.
    disconnect(m_priceHandler);
    disconnect(m_orderHandler);
    disconnect(m_changedHandler);
    m_poller->clear();
}

} // namespace vexlane
