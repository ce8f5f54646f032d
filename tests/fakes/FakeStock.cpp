/*
 * Plays an exchange from values a test sets, keeping placed orders in an in-memory book. The
 * asynchronous operations all pass through enter(), which counts the call, waits at a gate while
 * it is held and throws a scripted failure; the answer is read only after that. Arguments that are
 * journaled are recorded before enter(), so held and failed calls leave their trace too. Placing,
 * reading and cancelling orders share `openOrders` unless an answer function takes over. The
 * per-operation arrays are indexed by the FakeCall value.
 */
#include "fakes/FakeStock.h"

#include <QPointer>

#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane::fakes {

FakeStock::FakeStock(StockType kind, QObject* parent)
    : BetStock(u"FakeStock"_s, parent), m_kind(kind)
{
}

FakeStock::~FakeStock() = default;

void FakeStock::failWith(FakeCall call, QString message)
{
    m_failures[index(call)] = std::move(message);
}

void FakeStock::failWith(FakeCall call, std::exception_ptr error)
{
    m_errors[index(call)] = std::move(error);
}

void FakeStock::clearFailure(FakeCall call)
{
    // Both kinds of failure are cleared, since enter() checks the two arrays separately. A gate
    // set by hold() stays.
    m_failures[index(call)].reset();
    m_errors[index(call)] = nullptr;
}

void FakeStock::hold(FakeCall call)
{
    if (call == FakeCall::Dispose)
        throw InvalidOperationException(u"dispose() is synchronous and cannot be held."_s);
    // Holding twice keeps the first gate. A fresh one would strand the calls already waiting, as
    // release() could no longer reach their gate.
    std::shared_ptr<OneShot<void>>& gate = m_gates[index(call)];
    if (!gate)
        gate = std::make_shared<OneShot<void>>();
}

void FakeStock::release(FakeCall call)
{
    // The move empties the slot before the gate opens, so calls made from then on pass straight
    // through. Without a hold the pointer is null and nothing happens.
    std::shared_ptr<OneShot<void>> gate = std::move(m_gates[index(call)]);
    if (gate)
        gate->trySetResult();
}

void FakeStock::setLink(StockLink link)
{
    if (link == m_link)
        return;
    // Stored before the signal, so a handler that asks link() gets the new state.
    m_link = link;
    Q_EMIT linkChanged(link);
}

bool FakeStock::supports(StockCapability capability) const
{
    return capabilities.contains(capability);
}

// The shared entrance of the asynchronous operations. Callers must await it before they read their
// answer: a failure or a cancelled wait comes out here as an exception and skips the rest of the
// caller.
QCoro::Task<void> FakeStock::enter(FakeCall call, CancellationToken cancel)
{
    const std::size_t i = index(call);
    ++m_calls[i];
    if (m_gates[i]) {
        // The wait holds only the gate's state: destroying the fake cancels it.
        QCoro::Task<void> wait = m_gates[i]->wait(cancel);
        // The fake may be destroyed during the wait. This guard lives in the coroutine frame, so
        // it can be asked afterwards without touching a member.
        const QPointer<FakeStock> alive(this);
        ++m_waiting[i];
        std::exception_ptr error;
        try {
            co_await std::move(wait);
        } catch (...) {
            // Kept rather than thrown on at once, so that a cancelled wait also passes the `alive`
            // check and lowers the waiting count.
            error = std::current_exception();
        }
        // Must come before any member is used. The throw also stops the awaiting operation from
        // reading its answer out of the destroyed fake.
        if (!alive)
            throw ObjectDisposedException(u"The fake exchange was destroyed."_s);
        --m_waiting[i];
        if (error)
            std::rethrow_exception(error);
    }
    // Read after the wait, so a failure scripted or cleared during a hold counts for the held
    // call. When both kinds are set, the exception object wins over the message.
    if (m_errors[i])
        std::rethrow_exception(m_errors[i]);
    if (m_failures[i])
        throw InvalidOperationException(*m_failures[i]);
}

QCoro::Task<bool> FakeStock::loginAsync(CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::Login, std::move(cancel));
    co_await std::move(entered);
    // A refused login leaves `m_account` as it was, including an account from an earlier login.
    if (loginResult)
        m_account = scriptedAccount;
    co_return loginResult;
}

QCoro::Task<QList<StockBalance>> FakeStock::getBalancesAsync(CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::Balances, std::move(cancel));
    co_await std::move(entered);
    co_return QList<StockBalance>(balances);
}

QCoro::Task<void> FakeStock::subscribeBalancesAsync(CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::SubscribeBalances, std::move(cancel));
    co_await std::move(entered);
}

QCoro::Task<StockMarketPage> FakeStock::getMarketsAsync(StockMarketFilter filter,
                                                        CancellationToken cancel)
{
    marketFilters.append(std::move(filter));
    QCoro::Task<void> entered = enter(FakeCall::Markets, std::move(cancel));
    co_await std::move(entered);
    co_return StockMarketPage(marketPage);
}

QCoro::Task<QList<StockMarketSection>> FakeStock::getSectionsAsync(QString eventId,
                                                                   CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::Sections, std::move(cancel));
    co_await std::move(entered);
    co_return sections.value(eventId);
}

QCoro::Task<StockMarketPtr> FakeStock::getMarketAsync(QString marketId, CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::Market, std::move(cancel));
    co_await std::move(entered);
    co_return markets.value(marketId);
}

QCoro::Task<std::shared_ptr<const StockLadder>> FakeStock::getLadderAsync(QString marketId,
                                                                          CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::Ladder, std::move(cancel));
    co_await std::move(entered);
    co_return ladders.value(marketId);
}

QCoro::Task<QList<StockTradedLevel>> FakeStock::getTradedAsync(QString marketId,
                                                               CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::Traded, std::move(cancel));
    co_await std::move(entered);
    co_return traded.value(marketId);
}

QCoro::Task<StockOrderPtr> FakeStock::placeOrderAsync(StockOrderRequest request,
                                                      CancellationToken cancel)
{
    placedRequests.append(request);
    QCoro::Task<void> entered = enter(FakeCall::Place, std::move(cancel));
    co_await std::move(entered);
    // Runs to its end before the order exists: if beforeSend throws, no answer is made and nothing
    // enters the book.
    if (!venueOrderId.isEmpty() && request.beforeSend) {
        QCoro::Task<void> before = request.beforeSend(venueOrderId);
        co_await std::move(before);
    }
    // A custom answer is passed on as it is. It is not added to `openOrders`, so a later cancel or
    // read finds it only if the test puts it there or scripts those answers as well.
    if (placeAnswer) {
        StockOrderPtr answer = placeAnswer(request);
        if (answer && !answer->id.isEmpty())
            answeredOrderIds.append(answer->id);
        co_return answer;
    }
    auto order = std::make_shared<StockOrder>();
    // The counter moves only for orders built here, so the first of them is "fake-order-1" however
    // many custom answers came before.
    order->id = u"fake-order-"_s + QString::number(++m_placed);
    answeredOrderIds.append(order->id);
    order->marketId = request.marketId;
    order->runnerId = request.runnerId;
    order->side = request.side;
    order->price = request.price;
    order->size = request.size;
    order->status = StockOrderStatus::Unmatched;
    // Nothing is filled yet: a request for 10 starts with matched 0 and remaining 10.
    order->matched = Decimal();
    order->remaining = request.size;
    openOrders.append(order);
    co_return order;
}

QCoro::Task<StockOrderPtr> FakeStock::cancelOrderAsync(QString orderId, CancellationToken cancel)
{
    cancelledOrderIds.append(orderId);
    QCoro::Task<void> entered = enter(FakeCall::Cancel, std::move(cancel));
    co_await std::move(entered);
    if (cancelAnswer)
        co_return cancelAnswer(orderId);
    for (qsizetype i = 0; i < openOrders.size(); ++i) {
        if (openOrders[i]->id != orderId)
            continue;
        // The change is made on a copy, because the pointer in the book is the one placeOrderAsync
        // handed out; its holder keeps seeing the order as it was placed.
        auto order = std::make_shared<StockOrder>(*openOrders[i]);
        openOrders.removeAt(i);
        order->status = StockOrderStatus::Cancelled;
        // Takes the open part before `remaining` is zeroed below. An order of 10 with 4 remaining
        // closes 4; with no remaining value set, the full 10 counts as closed.
        order->closed = order->remaining.value_or(order->size);
        order->remaining = Decimal();
        co_return order;
    }
    // Not resting (any more): the venue answers an order it cannot find.
    co_return std::make_shared<StockOrder>();
}

QCoro::Task<StockOrderPtr> FakeStock::getOrderAsync(QString orderId, CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::Order, std::move(cancel));
    co_await std::move(entered);
    if (orderAnswer)
        co_return orderAnswer(orderId);
    for (const StockOrderPtr& order : std::as_const(openOrders)) {
        if (order->id == orderId)
            co_return order;
    }
    co_return std::make_shared<StockOrder>();
}

QCoro::Task<QList<StockOrderPtr>> FakeStock::getOpenOrdersAsync(CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::OpenOrders, std::move(cancel));
    co_await std::move(entered);
    co_return QList<StockOrderPtr>(openOrders);
}

QCoro::Task<QList<StockPositionPtr>> FakeStock::getPositionsAsync(CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::Positions, std::move(cancel));
    co_await std::move(entered);
    co_return QList<StockPositionPtr>(positions);
}

QCoro::Task<QList<StockTradePtr>> FakeStock::getTradeHistoryAsync(qint32 limit,
                                                                  CancellationToken cancel)
{
    QCoro::Task<void> entered = enter(FakeCall::TradeHistory, std::move(cancel));
    co_await std::move(entered);
    // The clamp matters because mid() takes a negative length as "up to the end": a limit of -1
    // gives no trades instead of all of them. A limit beyond the list gives what there is.
    co_return trades.mid(0, qMax(limit, 0));
}

QCoro::Task<void> FakeStock::subscribeMarketsAsync(QStringList marketIds, CancellationToken cancel)
{
    subscribedMarkets.append(marketIds);
    QCoro::Task<void> entered = enter(FakeCall::SubscribeMarkets, std::move(cancel));
    co_await std::move(entered);
}

QCoro::Task<void> FakeStock::subscribeGamesAsync(QStringList gameIds, CancellationToken cancel)
{
    subscribedGames.append(gameIds);
    QCoro::Task<void> entered = enter(FakeCall::SubscribeGames, std::move(cancel));
    co_await std::move(entered);
    // A gameUpdated handler may destroy the fake, so the guard is asked after each signal, before
    // the loop looks into `games` again. The ids are the coroutine's own copy and outlive it.
    const QPointer<FakeStock> alive(this);
    for (const QString& id : std::as_const(gameIds)) {
        const auto it = games.constFind(id);
        if (it == games.cend())
            continue;
        const StockGameUpdate update = *it; // a handler may change the script
        Q_EMIT gameUpdated(update);
        if (!alive)
            co_return;
    }
}

QCoro::Task<StockRedeem> FakeStock::redeemAsync(QString marketId, CancellationToken cancel)
{
    Q_UNUSED(marketId);
    QCoro::Task<void> entered = enter(FakeCall::Redeem, std::move(cancel));
    co_await std::move(entered);
    co_return StockRedeem(redeemAnswer);
}

Decimal FakeStock::orderTermsOf(const Decimal& size, const Decimal& price,
                                const Decimal& orderPrice) const
{
    // An order price of zero or less returns the size unchanged, which also keeps the division
    // below from dividing by zero.
    if (!stakesBuyShares || !(orderPrice > Decimal()))
        return size;
    // Keeps the money the same while the price changes: 10 shares at 0.6 cost 6, which at an order
    // price of 0.5 buys 12.
    return size * price / orderPrice;
}

void FakeStock::dispose()
{
    // Counted before the possible throw, so isDisposed() is true even when the scripted failure is
    // raised. Only the message form of failWith is read here.
    ++m_calls[index(FakeCall::Dispose)];
    if (const std::optional<QString>& failure = m_failures[index(FakeCall::Dispose)])
        throw InvalidOperationException(*failure);
}

void FakeStock::applyCredentials(const QString& first, const QString& second, const QString& third)
{
    credentials = QStringList{first, second, third};
}

} // namespace vexlane::fakes
