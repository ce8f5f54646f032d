#include "polymarket/stock/PolyOwnOrders.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QHash>
#include <QPointer>
#include <QSet>

#include "base/Error.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "base/format/DateTimeFormat.h"
#include "base/format/NumberFormat.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/stock/PolyCaches.h"
#include "polymarket/stock/PolyFills.h"
#include "polymarket/stock/PolyLiveMap.h"
#include "polymarket/stock/PolyOdds.h"
#include "polymarket/stock/PolyOrderMap.h"
#include "polymarket/stock/PolyVenue.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// A token item as shown on its runner: through the market's legs when known, else on the
/// token itself with the side of its text.
PolymarketOnRunner onRunner(const std::optional<PolymarketLegs>& legs,
                            const std::optional<QString>& asset,
                            const std::optional<QString>& outcome,
                            const std::optional<QString>& sideText, const Decimal& probability)
{
    return PolymarketLegs::shown(legs, asset.value_or(QString()), outcome.value_or(QString()),
                                 PolyFills::sideOf(sideText.value_or(QString())), probability);
}

} // namespace

PolyOwnOrders::PolyOwnOrders(PolyVenue& venue, PolyCaches& caches, Hooks hooks)
    : m_venue(venue), m_caches(caches), m_hooks(std::move(hooks)), m_logger(venue.logger),
      m_retryTimer(venue.clock)
{
}

PolyOwnOrders::~PolyOwnOrders()
{
    stop();
}

void PolyOwnOrders::stop()
{
    ++m_catchUpSerial;
    m_retryTimer.stop();
}

// ---- the user channel ----

void PolyOwnOrders::onUserOrder(const PolyUserOrderMessage& message)
{
    const QString& orderId = *message.id;
    const QString& market = *message.market;
    const Decimal original = message.originalSize.value_or(Decimal(0));
    const Decimal matched = message.sizeMatched.value_or(Decimal(0));
    StockOrderStatus status = StockOrderStatus::Unmatched;
    if (message.type && equalsIgnoreCase(*message.type, u"CANCELLATION"))
        status = StockOrderStatus::Cancelled;
    else if (matched > Decimal(0))
        status =
            matched >= original ? StockOrderStatus::Matched : StockOrderStatus::PartiallyMatched;
    noteHeard(orderId);
    const PolymarketOnRunner shown =
        onRunner(m_caches.knownLegs(market), message.assetId, message.outcome, message.side,
                 message.price.value_or(Decimal(0)));
    m_logger.debug(u"ACT UserOrder id={Id} market={Market} asset={Asset} runner={Runner} "
                   u"type={Type} status={Status} size={Size} matched={Matched}",
                   orderId, market, message.assetId.value_or(QString()), shown.runnerId,
                   message.type.value_or(QString()), enumName(status), original, matched);
    StockOrderUpdate update;
    update.id = orderId;
    update.marketId = market;
    update.runnerId = shown.runnerId;
    update.status = status;
    update.side = shown.side;
    update.price = PolyOdds::of(shown.probability).value_or(Decimal());
    update.size = PolyFills::stake(original, shown.probability);
    update.remaining = PolyFills::stake(original - matched, shown.probability);
    if (message.sizeMatched)
        update.matched = PolyFills::stake(matched, shown.probability);
    keepTold(update);
    m_hooks.orderUpdated(update);
}

void PolyOwnOrders::onUserTrade(const PolyUserTradeMessage& message)
{
    const QString& tradeId = *message.id;
    const QString& market = *message.market;
    std::optional<QString> wallet = m_venue.wallet;
    if (!wallet && m_venue.clob)
        wallet = m_venue.clob->signerAddress();
    QList<const PolyUserTradeMakerOrder*> own;
    if (wallet && message.makerOrders) {
        for (const PolyUserTradeMakerOrder& maker : *message.makerOrders) {
            if (maker.makerAddress && equalsIgnoreCase(*maker.makerAddress, *wallet))
                own.append(&maker);
        }
    }
    const bool asMaker = !own.isEmpty();
    const PolyUserTradeMakerOrder* lead = asMaker ? own.first() : nullptr;
    Decimal shares;
    Decimal probability;
    if (asMaker) {
        Decimal weighted;
        for (const PolyUserTradeMakerOrder* maker : own) {
            const Decimal amount = maker->matchedAmount.value_or(Decimal(0));
            shares = shares + amount;
            weighted = weighted + amount * maker->price.value_or(Decimal(0));
        }
        probability = shares > Decimal(0) ? weighted / shares : lead->price.value_or(Decimal(0));
    } else {
        shares = message.size.value_or(Decimal(0));
        probability = message.price.value_or(Decimal(0));
    }
    const std::optional<QString>& asset = lead && lead->assetId ? lead->assetId : message.assetId;
    QString orderId;
    if (lead && lead->orderId)
        orderId = *lead->orderId;
    else if (message.takerOrderId)
        orderId = *message.takerOrderId;
    // A match, or its failure, changes what the venue counts of the order; a later settlement
    // step of a match changes none of its figures, and a catch-up's read keeps its own.
    if (!isSettlementStep(message.status))
        noteHeard(orderId);
    const std::optional<QString>& sideText = lead && lead->side ? lead->side : message.side;
    const std::optional<QString>& outcome = lead && lead->outcome ? lead->outcome : message.outcome;
    const PolymarketOnRunner shown =
        onRunner(m_caches.knownLegs(market), asset, outcome, sideText, probability);
    const PolyFill fill = PolyFills::make(
        tradeId, orderId, market, shown.runnerId, shown.title,
        shown.side == StockSide::Lay ? u"SELL" : u"BUY", shown.probability, shares, !asMaker,
        m_caches.terms(market), PolyLiveMap::parseMatchTime(message.matchTime));
    m_logger.debug(u"ACT UserTrade id={Id} market={Market} asset={Asset} order={Order} "
                   u"shares={Shares} price={Price} stake={Stake} asMaker={AsMaker} fee={Fee}",
                   tradeId, market, asset.value_or(QString()), orderId, shares, fill.price,
                   fill.size, asMaker, fill.fee);
    if (message.status && equalsIgnoreCase(*message.status, u"FAILED")) {
        onFailedTrade(tradeId, orderId, market, shown.runnerId, FailureHeard::Live);
        return;
    }
    // The venue reports a trade again at every status it passes (matched, mined, retrying,
    // confirmed) and the reconcile after each subscription reads it once more: its fill
    // counts once. One a history read listed is raised now, for those that only listen.
    if (const PolyTradeMemory::Entry* known = m_trades.find(tradeId);
        known && known->fate != PolyTradeMemory::Fate::Listed) {
        m_logger.debug(u"ACT UserTrade id={Id} status={Status}: fill already raised or failed",
                       tradeId, message.status.value_or(QString()));
        return;
    }
    // A trade being tried again on chain is matched as the venue counts it (the order's
    // figures and the wallet hold it): its fill stands until the venue says it failed.
    if (isRetrying(message.status))
        m_logger.debug(u"ACT UserTrade id={Id} order={Order} retrying: a fill until it fails",
                       tradeId, orderId);
    m_trades.remember(tradeId,
                      {PolyTradeMemory::Fate::Raised, orderId, market, shown.runnerId, shares});
    // While a catch-up has not read the orders, the figures known of this one may be from
    // before the channel dropped: the fill goes out without them, and the order is read.
    m_hooks.orderUpdated(
        ownFillUpdate(orderId, market, shown.runnerId, PolyFills::toLeg(fill), !m_catchingUp));
}

void PolyOwnOrders::keepTold(const StockOrderUpdate& update)
{
    if (update.status == StockOrderStatus::Unmatched ||
        update.status == StockOrderStatus::PartiallyMatched) {
        m_knownOrders.insert(update.id, update);
        m_matchedOrders.forget(update.id);
        return;
    }
    m_knownOrders.remove(update.id);
    // Done, and told with a match counted: a trade of it whose report never came may still
    // fail, and the match told go back.
    if (update.status == StockOrderStatus::Matched || update.matched.value_or(Decimal()).sign() > 0)
        m_matchedOrders.remember(update.id, m_venue.clock.monotonicMs());
    else
        m_matchedOrders.forget(update.id);
}

QCoro::Task<void> PolyOwnOrders::reReadOrderAsync(QString orderId, Withdrawal withdrawal)
{
    const StockLife::PartGuard<PolyOwnOrders> self(this, m_venue.life);
    QCoro::Task<OrderRead> reading = tellOrderReadAsync(orderId, withdrawal.tradeIds);
    const OrderRead read = co_await std::move(reading);
    if (!self || read == OrderRead::Told || withdrawal.tradeIds.isEmpty())
        co_return;
    // A fill nobody was told of needs no withdrawal, but the figures told of its order
    // still count its match, and the trade is known failed now: the next catch-up reads
    // the order again.
    if (withdrawal.neverTold)
        keepUnread(orderId, std::move(withdrawal));
    else
        tellUnread(orderId, std::move(withdrawal));
}

QCoro::Task<PolyOwnOrders::OrderRead> PolyOwnOrders::tellOrderReadAsync(QString orderId,
                                                                        QStringList withdrawn)
{
    const StockLife::PartGuard<PolyOwnOrders> self(this, m_venue.life);
    const CancellationToken noCancel;
    const ApiResponse<PolyOpenOrder> read = co_await m_venue.clob->getOrderAsync(orderId, noCancel);
    if (!self)
        co_return OrderRead::Failed;
    if (!read.isSuccess || !read.data) {
        m_logger.warn(u"Failed to read order {Order} again: {Error}", orderId,
                      read.error.value_or(u"no order"_s));
        if (!read.isSuccess)
            co_return OrderRead::Failed;
        // The venue answered: there is nothing more of it to read.
        m_owed.remove(orderId);
        co_return OrderRead::Absent;
    }
    const QString conditionId = read.data->market.value_or(QString());
    std::optional<PolymarketLegs> legs;
    try {
        QCoro::Task<std::optional<PolymarketLegs>> reading =
            m_hooks.legsAsync(conditionId, noCancel);
        legs = co_await std::move(reading);
    } catch (const ObjectDisposedException&) {
        // The adapter ended while the market was read: nobody is left to tell, and this
        // runs detached, where an escaping error would be reported as a failure.
        if (!self)
            co_return OrderRead::Failed;
        throw;
    }
    if (!self)
        co_return OrderRead::Failed;
    StockOrderUpdate update = updateOf(*onRunnerOrder(*read.data, legs));
    if (update.id.isEmpty())
        update.id = orderId;
    keepTold(update);
    m_owed.remove(orderId);
    update.withdrawn = std::move(withdrawn);
    m_hooks.orderUpdated(update);
    co_return OrderRead::Told;
}

QCoro::Task<bool> PolyOwnOrders::readAloneAsync(QString orderId, Withdrawal withdrawal)
{
    const StockLife::PartGuard<PolyOwnOrders> self(this, m_venue.life);
    QCoro::Task<OrderRead> reading = tellOrderReadAsync(orderId, withdrawal.tradeIds);
    const OrderRead read = co_await std::move(reading);
    if (!self)
        co_return false;
    if (read == OrderRead::Told)
        co_return true;
    if (!withdrawal.tradeIds.isEmpty())
        keepUnread(orderId, std::move(withdrawal));
    co_return read == OrderRead::Absent;
}

void PolyOwnOrders::keepUnread(const QString& orderId, Withdrawal withdrawal)
{
    if (Withdrawal* kept = m_unread.find(orderId)) {
        kept->tradeIds.append(withdrawal.tradeIds);
        return;
    }
    if (m_unread.size() >= kUnreadCapacity) {
        const QString oldest = m_unread.begin()->first;
        m_logger.warn(u"Order {Order} is not read again for its failed trades: too many unread",
                      oldest);
        m_unread.remove(oldest);
    }
    m_unread.insert(orderId, std::move(withdrawal));
}

// ---- trade reads ----

QCoro::Task<QList<StockTradePtr>> PolyOwnOrders::readTradesAsync(qint32 limit,
                                                                 std::optional<QString> market,
                                                                 std::optional<QString> assetId,
                                                                 CancellationToken cancel)
{
    const StockLife::PartGuard<PolyOwnOrders> self(this, m_venue.life);
    const QList<OwnFill> fills =
        co_await ownFillsAsync(limit, std::move(market), std::move(assetId), false, cancel);
    self.check();
    QList<StockTradePtr> out;
    out.reserve(fills.size());
    for (const OwnFill& own : fills) {
        const PolyFill& fill = own.fill;
        if (own.failed) {
            // The venue took a failed trade's match back: it is no fill of the account, and
            // one told before is taken back, even where the channel missed the failure.
            onFailedTrade(fill.tradeId, fill.orderId, fill.marketId, own.runnerId,
                          FailureHeard::History);
            // A handler of the take-back may have ended the adapter: no list of a gone one.
            self.check();
            continue;
        }
        // A window may show what this read lists, trades being retried included: the
        // trade is remembered, so that its failure takes it back. One whose failure was
        // heard already (the list lags the channel) is no fill: nothing would take it back.
        if (!fill.tradeId.isEmpty()) {
            const PolyTradeMemory::Entry* known = m_trades.find(fill.tradeId);
            if (known && known->fate == PolyTradeMemory::Fate::Failed)
                continue;
            if (!known) {
                m_trades.remember(fill.tradeId, {PolyTradeMemory::Fate::Listed, fill.orderId,
                                                 fill.marketId, own.runnerId, fill.shares});
            }
        }
        out.append(std::make_shared<StockTrade>(PolyFills::toTrade(fill)));
    }
    m_logger.debug(u"ACT History {Count} trades", out.size());
    co_return out;
}

QCoro::Task<QList<PolyOwnOrders::OwnFill>>
PolyOwnOrders::ownFillsAsync(qint32 limit, std::optional<QString> market,
                             std::optional<QString> assetId, bool onRunners,
                             CancellationToken cancel)
{
    QList<OwnFill> out;
    if (!m_venue.clob || !m_venue.clob->credentials())
        co_return out;
    const StockLife::PartGuard<PolyOwnOrders> self(this, m_venue.life);
    const qint32 clamped = std::clamp(limit, 1, 500);
    const ApiResponse<QList<PolyUserTrade>> r =
        co_await m_venue.clob->fetchUserTradesAsync(clamped, market, assetId, cancel);
    self.check();
    // A failed read is no empty history: no fill of it is taken for gone.
    if (!r.isSuccess)
        throw HttpRequestException(u"Polymarket trades could not be read: "_qs +
                                   r.error.value_or(u"no answer"_qs));
    if (!r.data)
        co_return out;
    const QString own =
        m_venue.wallet ? *m_venue.wallet : m_venue.clob->signerAddress().value_or(QString());
    QStringList markets;
    for (const PolyUserTrade& t : *r.data) {
        if (t.market && !markets.contains(*t.market))
            markets.append(*t.market);
    }
    QCoro::Task<void> warming = m_hooks.warmTermsAsync(markets, cancel);
    co_await std::move(warming);
    self.check();
    QHash<QString, std::optional<PolymarketLegs>> legsOf;
    if (onRunners) {
        for (const QString& id : markets) {
            QCoro::Task<std::optional<PolymarketLegs>> reading = m_hooks.legsAsync(id, cancel);
            const std::optional<PolymarketLegs> legs = co_await std::move(reading);
            self.check();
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
                matchedAt = PolyLiveMap::parseGameTime(t.matchTime);
        }
        const PolymarketOnRunner shown = PolymarketLegs::shown(
            onRunners ? legsOf.value(*t.market) : m_caches.knownLegs(*t.market), asset, outcome,
            PolyFills::sideOf(side), price);
        if (onRunners) {
            asset = shown.runnerId;
            outcome = shown.title;
            side = shown.side == StockSide::Lay ? u"SELL"_qs : u"BUY"_qs;
            price = shown.probability;
        }
        OwnFill fill;
        fill.fill = PolyFills::make(tradeId, orderId, *t.market, asset, outcome, side, price, size,
                                    taker, m_caches.terms(*t.market), matchedAt);
        fill.failed = equalsIgnoreCase(t.status.value_or(QString()), u"FAILED");
        fill.runnerId = shown.runnerId;
        out.append(std::move(fill));
    }
    co_return out;
}

// ---- fills and their failures ----

bool PolyOwnOrders::raiseOwnFill(const PolyFill& fill)
{
    return raiseFill(fill, true);
}

bool PolyOwnOrders::raiseFill(const PolyFill& fill, bool figuresKnown)
{
    // One venue trade reports several times (matched, mined, confirmed, and again in the
    // catch-up after a resubscription); its fill is raised once.
    if (!fill.tradeId.isEmpty()) {
        if (const PolyTradeMemory::Entry* known = m_trades.find(fill.tradeId);
            known && known->fate != PolyTradeMemory::Fate::Listed)
            return false;
        m_trades.remember(fill.tradeId, {PolyTradeMemory::Fate::Raised, fill.orderId, fill.marketId,
                                         fill.runnerId, fill.shares});
    }
    StockOrderTrade leg = PolyFills::toLeg(fill);
    leg.feeKnown = true;
    m_hooks.orderUpdated(
        ownFillUpdate(fill.orderId, fill.marketId, fill.runnerId, std::move(leg), figuresKnown));
    return true;
}

StockOrderUpdate PolyOwnOrders::ownFillUpdate(const QString& orderId, const QString& marketId,
                                              const QString& runnerId, StockOrderTrade leg,
                                              bool figuresKnown)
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
    if (!figuresKnown) {
        // Not known until the order is read: neither its status nor what matched of it.
        update.status = StockOrderStatus::Pending;
        if (!orderId.isEmpty())
            m_owed.insert(orderId);
    }
    update.fills.append(std::move(leg));
    return update;
}

void PolyOwnOrders::onFailedTrade(const QString& tradeId, const QString& orderId,
                                  const QString& marketId, const QString& runnerId,
                                  FailureHeard heard)
{
    PolyTradeMemory::Entry* known = m_trades.find(tradeId);
    if (known && known->fate == PolyTradeMemory::Fate::Failed)
        return;
    if (!known) {
        m_trades.remember(tradeId,
                          {PolyTradeMemory::Fate::Failed, orderId, marketId, runnerId, Decimal()});
        // The catch-up tells the figures of the orders that counted it.
        if (orderId.isEmpty() || !m_venue.hasSession() || heard == FailureHeard::CatchUp ||
            !mayHaveCounted(orderId)) {
            m_logger.info(u"ACT UserTrade id={Id} order={Order} failed: no fill", tradeId, orderId);
            return;
        }
        // Never raised, yet the figures told of its order may count its match (the order's
        // message came, its trade's did not): the venue's figures now go out.
        m_logger.warn(u"ACT UserTrade id={Id} order={Order} failed before its fill was heard: "
                      u"reading the order again",
                      tradeId, orderId);
        detach(reReadOrderAsync(orderId, Withdrawal{{tradeId}, marketId, runnerId, true}),
               u"Polymarket order read after a failed trade"_qs, m_logger);
        return;
    }
    known->fate = PolyTradeMemory::Fate::Failed;
    const QString raisedOn = known->orderId;
    // A fill a history read only listed counts as raised: a window may show it.
    m_logger.warn(u"ACT UserTrade id={Id} order={Order} failed after its fill was raised: "
                  u"reading the order again",
                  tradeId, raisedOn);
    // The venue took the match back: the fill is withdrawn once, with the order's figures
    // as the venue now has them.
    Withdrawal withdrawal{{tradeId}, known->marketId, known->runnerId, false};
    if (!raisedOn.isEmpty() && m_venue.hasSession())
        detach(reReadOrderAsync(raisedOn, std::move(withdrawal)),
               u"Polymarket order read after a failed trade"_qs, m_logger);
    else
        tellUnread(raisedOn, std::move(withdrawal));
}

bool PolyOwnOrders::mayHaveCounted(const QString& orderId) const
{
    if (const StockOrderUpdate* known = m_knownOrders.find(orderId))
        return known->status == StockOrderStatus::PartiallyMatched ||
               known->matched.value_or(Decimal()).sign() > 0;
    // Matched in full, or ended after a part matched: the resting orders forgot it.
    return m_matchedOrders.contains(orderId, m_venue.clock.monotonicMs());
}

void PolyOwnOrders::tellUnread(const QString& orderId, Withdrawal withdrawal)
{
    StockOrderUpdate update = unreadWithdrawal(orderId, withdrawal);
    if (update.status != StockOrderStatus::Pending) {
        keepTold(update);
    } else if (!orderId.isEmpty() && m_venue.hasSession()) {
        // Nothing to grow what is left from: the next catch-up reads the order again and
        // tells its figures (the fills are told taken back now, once).
        keepUnread(orderId, Withdrawal{{}, withdrawal.marketId, withdrawal.runnerId, true});
    }
    update.withdrawn = std::move(withdrawal.tradeIds);
    m_hooks.orderUpdated(update);
}

StockOrderUpdate PolyOwnOrders::unreadWithdrawal(const QString& orderId,
                                                 const Withdrawal& withdrawal) const
{
    StockOrderUpdate update;
    update.id = orderId;
    update.marketId = withdrawal.marketId;
    update.runnerId = withdrawal.runnerId;
    // Not known until the order's next update: neither its status nor what matched.
    update.status = StockOrderStatus::Pending;
    const StockOrderUpdate* known = m_knownOrders.find(orderId);
    if (!known)
        return update;
    update.side = known->side;
    update.price = known->price;
    update.size = known->size;
    update.remaining = known->remaining;
    // The venue rests again the shares it took back: what was left grows by them, in the
    // order's stake at its own price.
    Decimal shares;
    for (const QString& tradeId : withdrawal.tradeIds) {
        const PolyTradeMemory::Entry* taken = std::as_const(m_trades).find(tradeId);
        if (!taken || taken->shares.sign() <= 0 || known->price <= Decimal(1))
            return update;
        shares += taken->shares;
    }
    if (shares.sign() <= 0)
        return update;
    const Decimal back = PolyFills::stake(shares, Decimal(1) / known->price);
    Decimal left = known->remaining + back;
    std::optional<Decimal> matched = known->matched;
    if (matched)
        *matched -= back;
    // Nothing matched any more (figures that never counted the match stop at the size).
    if (left >= known->size || (matched && matched->sign() <= 0)) {
        left = known->size;
        matched = Decimal();
    }
    update.status =
        left < known->size ? StockOrderStatus::PartiallyMatched : StockOrderStatus::Unmatched;
    update.remaining = left;
    update.matched = matched;
    return update;
}

bool PolyOwnOrders::isRetrying(const std::optional<QString>& status)
{
    return status && equalsIgnoreCase(*status, u"RETRYING");
}

bool PolyOwnOrders::isSettlementStep(const std::optional<QString>& status)
{
    return status && (equalsIgnoreCase(*status, u"MINED") || isRetrying(status) ||
                      equalsIgnoreCase(*status, u"CONFIRMED"));
}

void PolyOwnOrders::noteHeard(const QString& orderId)
{
    if (m_catchUps > 0 && !orderId.isEmpty())
        m_heardAt.insert(orderId, ++m_heard);
}

bool PolyOwnOrders::heardSince(const QString& orderId, quint64 mark) const
{
    const auto it = m_heardAt.constFind(orderId);
    return it != m_heardAt.cend() && *it > mark;
}

QCoro::Task<void> PolyOwnOrders::reconcileOwnStateAsync()
{
    // A newer subscription's catch-up reads everything anew: an older one's retry ends.
    const quint64 serial = ++m_catchUpSerial;
    m_retryTimer.stop();
    m_retryWait.reset();
    m_catchingUp = true;
    QCoro::Task<void> catchUp = catchUpAsync(serial);
    co_await std::move(catchUp);
}

QCoro::Task<void> PolyOwnOrders::catchUpAsync(quint64 serial)
{
    const StockLife::PartGuard<PolyOwnOrders> self(this, m_venue.life);
    QCoro::Task<bool> pass = catchUpPassAsync();
    const bool complete = co_await std::move(pass);
    if (!self || serial != m_catchUpSerial)
        co_return;
    if (complete) {
        m_catchingUp = false;
        m_retryWait.reset();
        co_return;
    }
    // No later message tells what a failed read would have: the catch-up is made again.
    const qint64 waitMs = m_retryWait.next();
    m_logger.warn(u"Own orders: the catch-up after the subscription is made again in {Wait} ms",
                  waitMs);
    m_retryTimer.start(waitMs, [this, serial] {
        if (serial == m_catchUpSerial)
            detach(catchUpAsync(serial), u"Polymarket own-state catch-up"_s, m_logger);
    });
}

QCoro::Task<bool> PolyOwnOrders::catchUpPassAsync()
{
    const StockLife::PartGuard<PolyOwnOrders> self(this, m_venue.life);
    // A read is answered from what the venue held at some moment after it was asked: what
    // the channel tells of an order meanwhile (a fill above all) may be newer than the
    // read's figures of it, which must not undo it.
    struct UnderWay {
        QPointer<PolyOwnOrders> owner;
        explicit UnderWay(PolyOwnOrders* orders) : owner(orders) { ++orders->m_catchUps; }
        UnderWay(const UnderWay&) = delete;
        UnderWay& operator=(const UnderWay&) = delete;
        ~UnderWay()
        {
            if (owner && --owner->m_catchUps == 0)
                owner->m_heardAt.clear();
        }
    };
    const UnderWay underWay(this);
    const quint64 began = m_heard;
    bool complete = true;
    try {
        const std::optional<QString> none;
        const CancellationToken noCancel;
        QList<OwnFill> fills;
        try {
            fills = co_await ownFillsAsync(100, none, none, true, noCancel);
        } catch (const OperationCanceledException&) {
            throw;
        } catch (const std::exception& e) {
            // The resting orders are still read; the fills come with the pass made again.
            complete = false;
            if (self)
                m_logger.warn(e, u"Own trades could not be read for the catch-up");
        }
        if (!self)
            co_return false;
        // The open orders are known before the fills go out, so that each fill carries its
        // order's status and remaining size instead of calling a resting order done.
        QList<StockOrderPtr> orders;
        bool ordersRead = false;
        try {
            QCoro::Task<QList<StockOrderPtr>> reading = m_hooks.openOrdersAsync();
            orders = co_await std::move(reading);
            ordersRead = true;
        } catch (const OperationCanceledException&) {
            throw;
        } catch (const std::exception& e) {
            // The fills still go out, their orders' figures not known; the resting orders
            // come with the pass made again.
            complete = false;
            if (self)
                m_logger.warn(e, u"Own open orders could not be read for the catch-up");
        }
        if (!self)
            co_return false;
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
            m_logger.warn(u"ACT UserTrade id={Id} order={Order} failed before its fill was "
                          u"heard: the catch-up tells the order again",
                          fill.tradeId, fill.orderId);
            m_trades.remember(fill.tradeId, {PolyTradeMemory::Fate::Failed, fill.orderId,
                                             fill.marketId, own.runnerId, Decimal()});
            Withdrawal& taken = unheard[fill.orderId];
            taken.tradeIds.append(fill.tradeId);
            taken.marketId = fill.marketId;
            taken.runnerId = own.runnerId;
            taken.neverTold = true;
        }
        // Those whose order could not be read again after their failure: told the same way
        // (a trade is in one of them only, remembered failed once).
        if (m_venue.hasSession()) {
            for (auto& [orderId, kept] : m_unread) {
                Withdrawal& taken = unheard[orderId];
                taken.tradeIds.append(std::move(kept.tradeIds));
                taken.marketId = std::move(kept.marketId);
                taken.runnerId = std::move(kept.runnerId);
                taken.neverTold = true;
            }
            m_unread.clear();
        }
        QList<StockOrderUpdate> open;
        QSet<QString> resting;
        for (const StockOrderPtr& order : orders) {
            if (order->id.isEmpty())
                continue;
            if (heardSince(order->id, began)) {
                // The channel told its figures after this read began: they stand. A match
                // taken back from it unheard is read alone below, and so is one whose fill
                // the channel told without its figures.
                resting.insert(order->id);
                continue;
            }
            open.append(updateOf(*order));
            m_knownOrders.insert(order->id, open.constLast());
            m_matchedOrders.forget(order->id);
            resting.insert(order->id);
            // Its fills told before this read began are counted in what it lists.
            m_owed.remove(order->id);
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
                // The figures last known of an order that ended meanwhile are from before:
                // its fill goes out without them, the order's read below tells them.
                raiseFill(own.fill, ordersRead && !ended.contains(own.fill.orderId));
            // A handler may have ended the adapter.
            if (!self)
                co_return false;
        }
        for (const StockOrderUpdate& update : std::as_const(open)) {
            m_hooks.orderUpdated(update);
            if (!self)
                co_return false;
        }
        // Read one by one, each told with its end; one that could not be read is read again
        // by the pass made again (its failed trades kept for it).
        for (const QString& orderId : std::as_const(ended)) {
            QCoro::Task<bool> reading = readAloneAsync(orderId, unheard.take(orderId));
            const bool told = co_await std::move(reading);
            if (!self)
                co_return false;
            complete = complete && told;
        }
        // Those the open orders do not tell (done, or not read): read alone.
        const QStringList others = unheard.keys();
        for (const QString& orderId : others) {
            QCoro::Task<bool> reading = readAloneAsync(orderId, unheard.take(orderId));
            const bool told = co_await std::move(reading);
            if (!self)
                co_return false;
            complete = complete && told;
        }
        // Those whose fill went out without their figures, the channel's meanwhile included,
        // once the orders are read; each read alone once in this pass.
        if (ordersRead) {
            QSet<QString> tried;
            const QStringList noWithdrawal;
            for (;;) {
                QStringList owed;
                for (const QString& orderId : std::as_const(m_owed)) {
                    if (!tried.contains(orderId))
                        owed.append(orderId);
                }
                if (owed.isEmpty())
                    break;
                for (const QString& orderId : std::as_const(owed)) {
                    tried.insert(orderId);
                    QCoro::Task<OrderRead> reading = tellOrderReadAsync(orderId, noWithdrawal);
                    const OrderRead read = co_await std::move(reading);
                    if (!self)
                        co_return false;
                    complete = complete && read != OrderRead::Failed;
                }
            }
        }
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        complete = false;
        if (self)
            m_logger.warn(e, u"Failed to reconcile own orders after user stream subscribe");
    }
    const bool caughtUp = complete && m_owed.isEmpty();
    co_return caughtUp;
}

// ---- orders as updates ----

void PolyOwnOrders::toldMatched(const QString& orderId)
{
    m_matchedOrders.remember(orderId, m_venue.clock.monotonicMs());
}

StockOrderUpdate PolyOwnOrders::updateOf(const StockOrder& order)
{
    StockOrderUpdate update;
    update.id = order.id;
    update.marketId = order.marketId;
    update.runnerId = order.runnerId;
    update.side = order.side;
    update.status = order.status;
    update.price = order.price;
    update.size = order.size;
    update.remaining = order.remaining.value_or(order.size);
    update.matched = order.matched;
    return update;
}

StockOrderPtr PolyOwnOrders::onRunnerOrder(const PolyOpenOrder& o,
                                           const std::optional<PolymarketLegs>& legs)
{
    const PolymarketOnRunner shown = PolymarketLegs::shown(
        legs, o.assetId.value_or(QString()), o.outcome.value_or(QString()),
        PolyFills::sideOf(o.side.value_or(QString())), o.price.value_or(Decimal()));
    const Decimal original = o.originalSize.value_or(Decimal());
    const Decimal matched = o.sizeMatched.value_or(Decimal());
    const Decimal& q = shown.probability;
    auto order = std::make_shared<StockOrder>();
    order->id = o.id.value_or(QString());
    order->marketId = o.market.value_or(QString());
    order->runnerId = shown.runnerId;
    order->runnerTitle = shown.title;
    order->side = shown.side;
    order->price = PolyOdds::of(q).value_or(Decimal());
    order->size = PolyFills::stake(original, q);
    order->status = PolyOrderMap::mapOrderStatus(o.status, matched, original);
    order->matched = PolyFills::stake(matched, q);
    order->remaining = PolyFills::stake(original - matched, q);
    // A cancelled order's open shares were taken off the book: nothing of it remains.
    if (order->status == StockOrderStatus::Cancelled) {
        order->closed = order->remaining;
        order->remaining = Decimal();
    }
    if (o.createdAt && *o.createdAt > 0)
        order->placedAt = fromUnixSeconds(*o.createdAt);
    return order;
}

} // namespace vexlane
