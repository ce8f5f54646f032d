/*
 * Plays an exchange that has markets but no orders, with market reads and subscriptions a test can
 * count, delay or make fail. Markets come from addMarket and are handed out by getMarketAsync.
 * Account and listing queries answer at once with empty results, while placing, cancelling or
 * reading an order throws.
 */
#include "engine/kit/ScriptedStock.h"

#include "base/Error.h"

namespace vexlane::test {

using namespace Qt::StringLiterals;

ScriptedStock::ScriptedStock() = default;
ScriptedStock::~ScriptedStock() = default;

// The returned pointer is the object kept in the stock, so a test can change the market later and
// readers get the changed one. Every market made here shares the event "E1".
StockMarketPtr ScriptedStock::addMarket(const QString& id, const QStringList& runnerIds)
{
    auto market = std::make_shared<StockMarket>();
    market->id = id;
    market->name = u"Market "_s + id;
    market->eventId = u"E1"_s;
    market->eventName = u"Event one"_s;
    market->state = StockMarketState::Open;
    QList<StockRunnerPtr> runners;
    for (const QString& r : runnerIds)
        runners.append(std::make_shared<StockRunner>(r, u"Runner "_s + r));
    market->setRunners(runners);
    markets.insert(id, market);
    return market;
}

QCoro::Task<bool> ScriptedStock::loginAsync(CancellationToken)
{
    co_return true;
}

QCoro::Task<QList<StockBalance>> ScriptedStock::getBalancesAsync(CancellationToken)
{
    co_return QList<StockBalance>();
}

QCoro::Task<void> ScriptedStock::subscribeBalancesAsync(CancellationToken)
{
    co_return;
}

QCoro::Task<StockMarketPage> ScriptedStock::getMarketsAsync(StockMarketFilter, CancellationToken)
{
    co_return StockMarketPage();
}

QCoro::Task<QList<StockMarketSection>> ScriptedStock::getSectionsAsync(QString, CancellationToken)
{
    co_return QList<StockMarketSection>();
}

QCoro::Task<StockMarketPtr> ScriptedStock::getMarketAsync(QString marketId,
                                                          CancellationToken cancel)
{
    // Counted before the gate and the error, so held and failed reads are included.
    ++marketReads;
    // The local copy lets the test drop marketGate while a read is still waiting on it.
    if (const std::shared_ptr<OneShot<void>> gate = marketGate) {
        QCoro::Task<void> wait = gate->wait(cancel);
        co_await std::move(wait);
    }
    // Read after the wait, so a test can hold a read, set the error and then open the gate to make
    // that read fail. The error stays set for later reads.
    if (marketError)
        throw IOException(*marketError);
    // An unknown id gives a null pointer, not an exception.
    co_return markets.value(marketId);
}

QCoro::Task<std::shared_ptr<const StockLadder>> ScriptedStock::getLadderAsync(QString,
                                                                              CancellationToken)
{
    // The result is a null pointer rather than an empty ladder.
    co_return std::shared_ptr<const StockLadder>();
}

QCoro::Task<QList<StockTradedLevel>> ScriptedStock::getTradedAsync(QString, CancellationToken)
{
    co_return QList<StockTradedLevel>();
}

QCoro::Task<StockOrderPtr> ScriptedStock::placeOrderAsync(StockOrderRequest, CancellationToken)
{
    throw NotSupportedException(u"No orders here"_s);
    // Never reached, but it makes the function a coroutine: the exception is stored in the task
    // and comes out at co_await, not at the call.
    co_return StockOrderPtr();
}

QCoro::Task<StockOrderPtr> ScriptedStock::cancelOrderAsync(QString, CancellationToken)
{
    throw NotSupportedException(u"No orders here"_s);
    co_return StockOrderPtr();
}

QCoro::Task<StockOrderPtr> ScriptedStock::getOrderAsync(QString, CancellationToken)
{
    throw NotSupportedException(u"No orders here"_s);
    co_return StockOrderPtr();
}

QCoro::Task<QList<StockOrderPtr>> ScriptedStock::getOpenOrdersAsync(CancellationToken)
{
    co_return QList<StockOrderPtr>();
}

QCoro::Task<QList<StockPositionPtr>> ScriptedStock::getPositionsAsync(CancellationToken)
{
    co_return QList<StockPositionPtr>();
}

QCoro::Task<QList<StockTradePtr>> ScriptedStock::getTradeHistoryAsync(qint32, CancellationToken)
{
    co_return QList<StockTradePtr>();
}

QCoro::Task<void> ScriptedStock::subscribeMarketsAsync(QStringList marketIds, CancellationToken)
{
    // A failed subscription throws before its ids are recorded, so subscribed holds only accepted
    // ones.
    if (subscribeError)
        throw IOException(*subscribeError);
    subscribed.append(marketIds);
    co_return;
}

QCoro::Task<void> ScriptedStock::subscribeGamesAsync(QStringList, CancellationToken)
{
    co_return;
}

} // namespace vexlane::test
