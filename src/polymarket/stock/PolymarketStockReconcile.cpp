#include "polymarket/stock/PolymarketStock.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <string_view>

#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSet>

#include "base/Error.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "base/async/PeriodicTicker.h"
#include "base/format/DateTimeFormat.h"
#include "base/format/Format.h"
#include "eth/EthCrypto.h"
#include "polymarket/net/PolyOrderMath.h"
#include "polymarket/net/PolyWallet.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/net/PolymarketDataClient.h"
#include "polymarket/net/PolymarketGammaClient.h"
#include "polymarket/net/PolymarketJson.h"
#include "polymarket/net/PolymarketRelayerClient.h"
#include "polymarket/net/PolymarketSportsStreamClient.h"
#include "polymarket/net/PolymarketStreamClient.h"
#include "polymarket/stock/Complementary.h"
#include "polymarket/stock/PolyTermsWarm.h"
#include "polymarket/stock/PolyCatalogue.h"

namespace vexlane {

// ---- own trades and reconcile ----

QCoro::Task<QList<StockTradePtr>> PolymarketStock::readTradesAsync(qint32 limit,
                                                                   std::optional<QString> market,
                                                                   std::optional<QString> assetId,
                                                                   CancellationToken cancel)
{
    QPointer<PolymarketStock> self(this);
    const QList<OwnFill> fills =
        co_await ownFillsAsync(limit, std::move(market), std::move(assetId), false, cancel);
    QList<StockTradePtr> out;
    if (!self)
        co_return out;
    out.reserve(fills.size());
    for (const OwnFill& own : fills) {
        const PolyFill& fill = own.fill;
        if (own.failed) {
            // The venue took a failed trade's match back: it is no fill of the account, and
            // one told before is taken back, even where the channel missed the failure.
            onFailedTrade(fill.tradeId, fill.orderId, fill.marketId, own.runnerId,
                          FailureHeard::History);
            if (!self)
                co_return out;
            continue;
        }
        // A window may show what this read lists, trades being retried included: the
        // trade is remembered, so that its failure takes it back.
        if (!fill.tradeId.isEmpty() && !m_trades.find(fill.tradeId)) {
            m_trades.remember(fill.tradeId, {PolyTradeMemory::Fate::Listed, fill.orderId,
                                             fill.marketId, own.runnerId});
        }
        out.append(std::make_shared<StockTrade>(fill.toTrade()));
    }
    logger().debug(u"ACT History {Count} trades", out.size());
    co_return out;
}

QCoro::Task<QList<PolymarketStock::OwnFill>>
PolymarketStock::ownFillsAsync(qint32 limit, std::optional<QString> market,
                               std::optional<QString> assetId, bool onRunners,
                               CancellationToken cancel)
{
    QList<OwnFill> out;
    if (!m_venue.clob || !m_venue.clob->credentials())
        co_return out;
    QPointer<PolymarketStock> self(this);
    const qint32 clamped = std::clamp(limit, 1, 500);
    const ApiResponse<QList<PolyUserTrade>> r =
        co_await m_venue.clob->fetchUserTradesAsync(clamped, market, assetId, cancel);
    if (!self || !r.isSuccess || !r.data)
        co_return out;
    const QString own =
        m_venue.wallet ? *m_venue.wallet : m_venue.clob->signerAddress().value_or(QString());
    QStringList markets;
    for (const PolyUserTrade& t : *r.data) {
        if (t.market && !markets.contains(*t.market))
            markets.append(*t.market);
    }
    co_await warmTermsBounded(*this, markets, cancel);
    if (!self)
        co_return out;
    QHash<QString, std::optional<PolymarketLegs>> legsOf;
    if (onRunners) {
        for (const QString& id : markets) {
            const std::optional<PolymarketLegs> legs = co_await legsAsync(id, cancel);
            if (!self)
                co_return out;
            legsOf.insert(id, legs);
        }
    }
    for (const PolyUserTrade& t : *r.data) {
        if (!t.market)
            continue;
        const bool taker = equalsIgnoreCase(t.traderSide.value_or(QString()), u"TAKER");
        QString orderId = t.takerOrderId.value_or(QString());
        QString outcome;
        QString side;
        QString asset;
        Decimal price;
        Decimal size;
        if (taker) {
            outcome = t.outcome.value_or(QString());
            side = t.side.value_or(QString());
            asset = t.assetId.value_or(QString());
            price = t.price.value_or(Decimal());
            size = t.size.value_or(Decimal());
        } else {
            QList<PolyMakerOrder> mine;
            const QList<PolyMakerOrder> makers = t.makerOrders.value_or(QList<PolyMakerOrder>());
            for (const PolyMakerOrder& m : makers) {
                if (equalsIgnoreCase(m.makerAddress.value_or(QString()), own))
                    mine.append(m);
            }
            if (mine.isEmpty())
                continue;
            Decimal weighted;
            for (const PolyMakerOrder& m : mine) {
                size += m.matchedAmount.value_or(Decimal());
                weighted += m.matchedAmount.value_or(Decimal()) * m.price.value_or(Decimal());
            }
            price = size > Decimal(0) ? weighted / size : mine[0].price.value_or(Decimal());
            // A maker fill is of the account's resting order, never of the taker's order,
            // which is another account's.
            if (mine[0].orderId && !mine[0].orderId->isEmpty())
                orderId = *mine[0].orderId;
            outcome = mine[0].outcome.value_or(QString());
            side = mine[0].side.value_or(QString());
            asset = mine[0].assetId.value_or(QString());
        }
        const QString tradeId = t.id ? *t.id : *t.market + u':' + t.matchTime.value_or(QString());
        std::optional<QDateTime> matchedAt;
        if (t.matchTime) {
            const std::optional<qint64> seconds = tryParseInt64(*t.matchTime);
            if (seconds && *seconds > 0)
                matchedAt = fromUnixSeconds(*seconds);
            else
                matchedAt = parseGameTime(t.matchTime);
        }
        const PolymarketOnRunner shown = PolymarketLegs::shown(
            onRunners ? legsOf.value(*t.market) : m_caches->knownLegs(*t.market), asset, outcome,
            PolyFills::sideOf(side), price);
        if (onRunners) {
            asset = shown.runnerId;
            outcome = shown.title;
            side = shown.side == StockSide::Lay ? u"SELL"_qs : u"BUY"_qs;
            price = shown.probability;
        }
        OwnFill fill;
        fill.fill = PolyFills::make(tradeId, orderId, *t.market, asset, outcome, side, price, size,
                                    taker, m_caches->terms(*t.market), matchedAt);
        fill.failed = equalsIgnoreCase(t.status.value_or(QString()), u"FAILED");
        fill.runnerId = shown.runnerId;
        out.append(std::move(fill));
    }
    co_return out;
}

QCoro::Task<QList<StockTradePtr>> PolymarketStock::getTradeHistoryAsync(qint32 limit,
                                                                        CancellationToken cancel)
{
    const std::optional<QString> none;
    QList<StockTradePtr> trades = co_await readTradesAsync(limit, none, none, cancel);
    co_return trades;
}

bool PolymarketStock::raiseOwnFill(const PolyFill& fill)
{
    // One venue trade reports several times (matched, mined, confirmed, and again in the
    // catch-up after a resubscription); its fill is raised once.
    if (!fill.tradeId.isEmpty()) {
        if (const PolyTradeMemory::Entry* known = m_trades.find(fill.tradeId);
            known && known->fate != PolyTradeMemory::Fate::Listed)
            return false;
        m_trades.remember(fill.tradeId, {PolyTradeMemory::Fate::Raised, fill.orderId, fill.marketId,
                                         fill.runnerId});
    }
    StockOrderTrade leg = fill.toLeg();
    leg.feeKnown = true;
    Q_EMIT orderUpdated(ownFillUpdate(fill.orderId, fill.marketId, fill.runnerId, std::move(leg)));
    return true;
}

StockOrderUpdate PolymarketStock::ownFillUpdate(const QString& orderId, const QString& marketId,
                                                const QString& runnerId, StockOrderTrade leg) const
{
    // A fill does not say whether its order is done: the order keeps its last known status
    // and remaining size. Only an order not known to rest is reported matched in full.
    const StockOrderUpdate* known = m_knownOrders.find(orderId);
    StockOrderUpdate update;
    update.id = orderId;
    update.marketId = marketId;
    update.runnerId = runnerId;
    update.side = leg.side;
    update.status = known ? known->status : StockOrderStatus::Matched;
    update.price = known ? known->price : leg.price;
    update.size = known ? known->size : leg.size;
    update.remaining = known ? known->remaining : Decimal(0);
    update.fills.append(std::move(leg));
    return update;
}

void PolymarketStock::onFailedTrade(const QString& tradeId, const QString& orderId,
                                    const QString& marketId, const QString& runnerId,
                                    FailureHeard heard)
{
    PolyTradeMemory::Entry* known = m_trades.find(tradeId);
    if (known && known->fate == PolyTradeMemory::Fate::Failed)
        return;
    if (!known) {
        m_trades.remember(tradeId, {PolyTradeMemory::Fate::Failed, orderId, marketId, runnerId});
        // The catch-up tells the figures of the orders that counted it.
        if (orderId.isEmpty() || !hasSession() || heard == FailureHeard::CatchUp ||
            !mayHaveCounted(orderId)) {
            logger().info(u"ACT UserTrade id={Id} order={Order} failed: no fill", tradeId, orderId);
            return;
        }
        // Never raised, yet the figures told of its order may count its match (the order's
        // message came, its trade's did not): the venue's figures now go out.
        logger().warn(u"ACT UserTrade id={Id} order={Order} failed before its fill was heard: "
                      u"reading the order again",
                      tradeId, orderId);
        detach(reReadOrderAsync(orderId, Withdrawal{{tradeId}, marketId, runnerId, true}),
               u"Polymarket order read after a failed trade"_qs, logger());
        return;
    }
    known->fate = PolyTradeMemory::Fate::Failed;
    const QString raisedOn = known->orderId;
    // A fill a history read only listed counts as raised: a window may show it.
    logger().warn(u"ACT UserTrade id={Id} order={Order} failed after its fill was raised: "
                  u"reading the order again",
                  tradeId, raisedOn);
    // The venue took the match back: the fill is withdrawn once, with the order's figures
    // as the venue now has them.
    Withdrawal withdrawal{{tradeId}, known->marketId, known->runnerId, false};
    if (!raisedOn.isEmpty() && hasSession())
        detach(reReadOrderAsync(raisedOn, std::move(withdrawal)),
               u"Polymarket order read after a failed trade"_qs, logger());
    else
        Q_EMIT orderUpdated(unreadWithdrawal(raisedOn, withdrawal));
}

bool PolymarketStock::mayHaveCounted(const QString& orderId) const
{
    if (const StockOrderUpdate* known = m_knownOrders.find(orderId))
        return known->status == StockOrderStatus::PartiallyMatched ||
               known->matched.value_or(Decimal()).sign() > 0;
    // Matched in full, or ended after a part matched: the resting orders forgot it.
    return m_matchedOrders.contains(orderId, m_venue.clock.monotonicMs());
}

StockOrderUpdate PolymarketStock::unreadWithdrawal(const QString& orderId,
                                                   const Withdrawal& withdrawal) const
{
    StockOrderUpdate update;
    update.id = orderId;
    update.marketId = withdrawal.marketId;
    update.runnerId = withdrawal.runnerId;
    // Not known until the order's next update: neither its status nor what matched.
    update.status = StockOrderStatus::Pending;
    if (const StockOrderUpdate* known = m_knownOrders.find(orderId)) {
        update.side = known->side;
        update.price = known->price;
        update.size = known->size;
        update.remaining = known->remaining;
    }
    update.withdrawn = withdrawal.tradeIds;
    return update;
}

bool PolymarketStock::isRetrying(const std::optional<QString>& status)
{
    return status && equalsIgnoreCase(*status, u"RETRYING");
}

QCoro::Task<void> PolymarketStock::reconcileOwnStateAsync()
{
    QPointer<PolymarketStock> self(this);
    try {
        const std::optional<QString> none;
        const CancellationToken noCancel;
        const QList<OwnFill> fills = co_await ownFillsAsync(100, none, none, true, noCancel);
        if (!self)
            co_return;
        // The open orders are known before the fills go out, so that each fill carries its
        // order's status and remaining size instead of calling a resting order done.
        QList<StockOrderPtr> orders;
        bool ordersRead = false;
        try {
            orders = co_await getOpenOrdersAsync({});
            ordersRead = true;
        } catch (const OperationCanceledException&) {
            throw;
        } catch (const std::exception& e) {
            // The fills still go out; the resting orders come with the next catch-up.
            if (self)
                logger().warn(e, u"Own open orders could not be read for the catch-up");
        }
        if (!self)
            co_return;
        // A failed trade never raised nor listed, whose order was told with its match
        // counted (the order's message came, the trade's did not), is taken back from that
        // order now, before this read's figures replace what was told: the order's update
        // names it, the venue's figures in it.
        QHash<QString, Withdrawal> unheard;
        for (const OwnFill& own : fills) {
            const PolyFill& fill = own.fill;
            if (!own.failed || fill.tradeId.isEmpty() || fill.orderId.isEmpty() ||
                m_trades.find(fill.tradeId) || !mayHaveCounted(fill.orderId))
                continue;
            logger().warn(u"ACT UserTrade id={Id} order={Order} failed before its fill was "
                          u"heard: the catch-up tells the order again",
                          fill.tradeId, fill.orderId);
            m_trades.remember(fill.tradeId, {PolyTradeMemory::Fate::Failed, fill.orderId,
                                             fill.marketId, own.runnerId});
            Withdrawal& taken = unheard[fill.orderId];
            taken.tradeIds.append(fill.tradeId);
            taken.marketId = fill.marketId;
            taken.runnerId = own.runnerId;
            taken.neverTold = true;
        }
        QList<StockOrderUpdate> open;
        QSet<QString> resting;
        for (const StockOrderPtr& order : orders) {
            if (order->id.isEmpty())
                continue;
            open.append(updateOf(*order));
            m_knownOrders.insert(order->id, open.constLast());
            m_matchedOrders.forget(order->id);
            resting.insert(order->id);
            if (const auto taken = unheard.constFind(order->id); taken != unheard.cend()) {
                open.last().withdrawn = taken->tradeIds;
                unheard.erase(taken);
            }
        }
        // An order known to rest that the read no longer lists ended while the channel was
        // down (cancelled, or matched in full), and the channel will not say so again.
        QStringList ended;
        if (ordersRead) {
            for (const auto& [orderId, known] : m_knownOrders) {
                if (!resting.contains(orderId))
                    ended.append(orderId);
            }
        }
        for (const OwnFill& own : fills) {
            if (own.failed)
                onFailedTrade(own.fill.tradeId, own.fill.orderId, own.fill.marketId, own.runnerId,
                              FailureHeard::CatchUp);
            else
                raiseOwnFill(own.fill);
            // A handler may have ended the adapter.
            if (!self)
                co_return;
        }
        for (const StockOrderUpdate& update : std::as_const(open)) {
            Q_EMIT orderUpdated(update);
            if (!self)
                co_return;
        }
        // Read one by one, each told with its end.
        for (const QString& orderId : std::as_const(ended)) {
            co_await reReadOrderAsync(orderId, unheard.take(orderId));
            if (!self)
                co_return;
        }
        // Those the open orders do not tell (done, or not read): read alone.
        const QStringList others = unheard.keys();
        for (const QString& orderId : others) {
            co_await reReadOrderAsync(orderId, unheard.take(orderId));
            if (!self)
                co_return;
        }
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        if (self)
            logger().warn(e, u"Failed to reconcile own orders after user stream subscribe");
    }
}

} // namespace vexlane
