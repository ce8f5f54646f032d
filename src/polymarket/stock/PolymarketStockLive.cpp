// The adapter's live side: the handlers of the market, user and sports channels.

#include "polymarket/stock/PolymarketStock.h"

#include <QMetaMethod>
#include <QPointer>
#include <QSet>

#include "base/Logger.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/net/PolymarketSportsStreamClient.h"
#include "polymarket/net/PolymarketStreamClient.h"
#include "polymarket/net/PolymarketUserStreamClient.h"
#include "polymarket/stock/PolyCaches.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// Shares as money: shares x probability to the cent, halves to even.
Decimal money(const Decimal& shares, const Decimal& probability)
{
    return (shares * probability).round(2, MidpointRounding::ToEven);
}

bool isBuy(const std::optional<QString>& side)
{
    return side && equalsIgnoreCase(*side, u"BUY");
}

std::optional<QString> nonEmptyText(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

/// Replaces a book side with the levels of positive size (a later level of a price wins).
void replaceSide(PolyBookSide& side, const std::optional<QList<ClobLevel>>& levels)
{
    side.clear();
    if (!levels)
        return;
    for (const ClobLevel& level : *levels) {
        if (level.size > Decimal(0))
            side.set(level.price, level.size);
    }
}

/// Appends the side's levels in ascending probability, those with odds only.
void appendBook(QList<StockPriceLevel>& levels, const PolyBookSide& side, const QString& tokenId,
                qint32 sideIndex)
{
    for (const auto& [price, shares] : side) {
        if (const std::optional<Decimal> odds = PolymarketStock::toDecimalOdds(price))
            levels.append(StockPriceLevel{tokenId, sideIndex, *odds, money(shares, price)});
    }
}

QString orEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

QString decimalText(const std::optional<Decimal>& value)
{
    return value ? value->toString() : QString();
}

} // namespace

// ---- live books ----

std::optional<QDateTime> PolymarketStock::venueTime(const std::optional<qint64>& unixMs)
{
    if (!unixMs || *unixMs <= 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*unixMs, Qt::UTC);
}

void PolymarketStock::onBook(const PolyBookMessage& message)
{
    const QString& asset = *message.assetId;
    const QString& market = *message.market;
    const auto book = m_books.find(asset);
    if (book == m_books.end()) {
        logger().debug(u"ACT Book dropped asset={Asset} market={Market}: never subscribed", asset,
                       market);
        return;
    }
    replaceSide(book->bids, message.bids);
    replaceSide(book->asks, message.asks);
    logger().debug(u"ACT Book asset={Asset} market={Market} bids={Bids} asks={Asks}", asset, market,
                   book->bids.size(), book->asks.size());
    emitMarketSnapshot(market, venueTime(message.timestamp));
}

void PolymarketStock::emitMarketSnapshot(const QString& conditionId,
                                         const std::optional<QDateTime>& publishedAt)
{
    const QStringList* tokens = m_subscribed.find(conditionId);
    if (!tokens) {
        logger().debug(u"ACT Snapshot dropped market={Market}: not subscribed", conditionId);
        return;
    }
    const bool listened =
        isSignalConnected(QMetaMethod::fromSignal(&PolymarketStock::priceUpdated));
    const bool debug = logger().isEnabled(LogLevel::Debug);
    if (!listened && !debug)
        return;
    StockPriceUpdate update;
    update.marketId = conditionId;
    update.isSnapshot = true;
    update.publishedAt = publishedAt;
    qsizetype depth = 0;
    for (const QString& token : *tokens) {
        if (const auto book = m_books.constFind(token); book != m_books.constEnd())
            depth += book->bids.size() + book->asks.size();
    }
    update.levels.reserve(depth);
    for (const QString& token : *tokens) {
        const auto book = m_books.constFind(token);
        if (book == m_books.constEnd())
            continue;
        appendBook(update.levels, book->bids, token, 0);
        appendBook(update.levels, book->asks, token, 1);
    }
    if (debug) {
        QSet<QString> outcomes;
        for (const StockPriceLevel& level : update.levels)
            outcomes.insert(level.runnerId);
        logger().debug(u"ACT Snapshot market={Market} levels={Levels} outcomes={Outcomes}",
                       conditionId, update.levels.size(), outcomes.size());
    }
    if (listened)
        Q_EMIT priceUpdated(update);
}

void PolymarketStock::onPriceChange(const PolyPriceChangeMessage& message)
{
    const QString& market = *message.market;
    QList<StockPriceLevel> levels;
    levels.reserve(message.priceChanges->size());
    for (const PolyPriceChange& change : *message.priceChanges) {
        const auto book = change.assetId ? m_books.find(*change.assetId) : m_books.end();
        if (book == m_books.end()) {
            logger().debug(
                u"ACT PriceChange dropped asset={Asset} market={Market}: never subscribed",
                orEmpty(change.assetId), market);
            continue;
        }
        const qint32 side = isBuy(change.side) ? 0 : 1;
        PolyBookSide& levelsOfSide = side == 0 ? book->bids : book->asks;
        const bool removed = change.size <= Decimal(0);
        if (removed)
            levelsOfSide.remove(change.price);
        else
            levelsOfSide.set(change.price, change.size);
        if (const std::optional<Decimal> odds = toDecimalOdds(change.price))
            levels.append(StockPriceLevel{*change.assetId, side, *odds,
                                          removed ? Decimal(0) : money(change.size, change.price)});
    }
    if (levels.isEmpty() ||
        !isSignalConnected(QMetaMethod::fromSignal(&PolymarketStock::priceUpdated)))
        return;
    StockPriceUpdate update;
    update.marketId = market;
    update.levels = std::move(levels);
    update.publishedAt = venueTime(message.timestamp);
    Q_EMIT priceUpdated(update);
}

void PolymarketStock::onLastTrade(const PolyLastTradeMessage& message)
{
    const QString& asset = *message.assetId;
    const QString& market = *message.market;
    if (!m_books.contains(asset))
        return;
    std::optional<QString> complement;
    if (const QStringList* tokens = m_subscribed.find(market); tokens && tokens->size() == 2)
        complement = tokens->at(0) == asset ? tokens->at(1) : tokens->at(0);
    const qint32 side = isBuy(message.side) ? 0 : 1;
    const std::optional<QDateTime> at = venueTime(message.timestamp);
    const QPointer<PolymarketStock> self(this);
    emitLastTrade(market, asset, side, message.price, message.size, at);
    // A handler may have ended the adapter; the mirrored trade has nobody to go to.
    if (complement && self)
        emitLastTrade(market, *complement, 1 - side, Decimal(1) - message.price, message.size, at);
}

void PolymarketStock::emitLastTrade(const QString& conditionId, const QString& tokenId, qint32 side,
                                    const Decimal& probability, const Decimal& shares,
                                    const std::optional<QDateTime>& publishedAt)
{
    const std::optional<Decimal> odds = toDecimalOdds(probability);
    if (!odds || !isSignalConnected(QMetaMethod::fromSignal(&PolymarketStock::priceUpdated)))
        return;
    StockPriceUpdate update;
    update.marketId = conditionId;
    update.publishedAt = publishedAt;
    update.lastTrade = StockLastTrade{tokenId, side == 0 ? StockSide::Back : StockSide::Lay, *odds,
                                      money(shares, probability)};
    Q_EMIT priceUpdated(update);
}

void PolymarketStock::onTickSizeChange(const PolyTickSizeChangeMessage& message)
{
    const QString& market = *message.market;
    if (!m_subscribed.contains(market))
        return;
    logger().info(u"ACT TickSize market={Market} asset={Asset} {Old} -> {New}", market,
                  orEmpty(message.assetId), decimalText(message.oldTickSize),
                  decimalText(message.newTickSize));
    m_caches->changeTick(market, message.newTickSize);
    if (!isSignalConnected(QMetaMethod::fromSignal(&PolymarketStock::priceUpdated)))
        return;
    StockPriceUpdate update;
    update.marketId = market;
    update.publishedAt = venueTime(message.timestamp);
    update.tickChange =
        StockTickChange{orEmpty(message.assetId), tickLadder(market, *message.newTickSize)};
    Q_EMIT priceUpdated(update);
}

void PolymarketStock::onMarketResolved(const PolyMarketResolvedMessage& message)
{
    const QString& market = *message.market;
    if (!m_subscribed.contains(market)) {
        logger().debug(u"STATUS Polymarket resolved market={Market} dropped: not subscribed",
                       market);
        return;
    }
    logger().info(u"STATUS Polymarket market {Market} resolved, winner={Winner} -> Closed", market,
                  orEmpty(message.winningOutcome));
    m_caches->forgetOrderTerms(market);
    if (!isSignalConnected(QMetaMethod::fromSignal(&PolymarketStock::priceUpdated)))
        return;
    StockPriceUpdate update;
    update.marketId = market;
    update.publishedAt = venueTime(message.timestamp);
    update.state = StockMarketState::Closed;
    Q_EMIT priceUpdated(update);
}

// ---- own orders and trades ----

namespace {

/// A token item as shown on its runner: through the market's legs when known, else on the
/// token itself with the side of its text.
PolymarketOnRunner onRunner(const std::optional<PolymarketLegs>& legs,
                            const std::optional<QString>& asset,
                            const std::optional<QString>& outcome,
                            const std::optional<QString>& sideText, const Decimal& probability)
{
    return PolymarketLegs::shown(legs, orEmpty(asset), orEmpty(outcome),
                                 PolyFills::sideOf(orEmpty(sideText)), probability);
}

} // namespace

void PolymarketStock::onUserOrder(const PolyUserOrderMessage& message)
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
    const PolymarketOnRunner shown =
        onRunner(m_caches->knownLegs(market), message.assetId, message.outcome, message.side,
                 message.price.value_or(Decimal(0)));
    logger().debug(u"ACT UserOrder id={Id} market={Market} asset={Asset} runner={Runner} "
                   u"type={Type} status={Status} size={Size} matched={Matched}",
                   orderId, market, orEmpty(message.assetId), shown.runnerId, orEmpty(message.type),
                   enumName(status), original, matched);
    StockOrderUpdate update;
    update.id = orderId;
    update.marketId = market;
    update.runnerId = shown.runnerId;
    update.status = status;
    update.side = shown.side;
    update.price = PolyFills::odds(shown.probability);
    update.size = money(original, shown.probability);
    update.remaining = money(original - matched, shown.probability);
    if (message.sizeMatched)
        update.matched = money(matched, shown.probability);
    keepTold(update);
    Q_EMIT orderUpdated(update);
}

void PolymarketStock::onUserTrade(const PolyUserTradeMessage& message)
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
    const std::optional<QString>& sideText = lead && lead->side ? lead->side : message.side;
    const std::optional<QString>& outcome = lead && lead->outcome ? lead->outcome : message.outcome;
    const PolymarketOnRunner shown =
        onRunner(m_caches->knownLegs(market), asset, outcome, sideText, probability);
    const PolyFill fill =
        PolyFills::make(tradeId, orderId, market, shown.runnerId, shown.title,
                        shown.side == StockSide::Lay ? u"SELL" : u"BUY", shown.probability, shares,
                        !asMaker, m_caches->terms(market), parseMatchTime(message.matchTime));
    logger().debug(u"ACT UserTrade id={Id} market={Market} asset={Asset} order={Order} "
                   u"shares={Shares} price={Price} stake={Stake} asMaker={AsMaker} fee={Fee}",
                   tradeId, market, orEmpty(asset), orderId, shares, fill.price, fill.size, asMaker,
                   fill.fee);
    if (message.status && equalsIgnoreCase(*message.status, u"FAILED")) {
        onFailedTrade(tradeId, orderId, market, shown.runnerId, FailureHeard::Live);
        return;
    }
    // The venue reports a trade again at every status it passes (matched, mined, retrying,
    // confirmed) and the reconcile after each subscription reads it once more: its fill
    // counts once. One a history read listed is raised now, for those that only listen.
    if (const PolyTradeMemory::Entry* known = m_trades.find(tradeId);
        known && known->fate != PolyTradeMemory::Fate::Listed) {
        logger().debug(u"ACT UserTrade id={Id} status={Status}: fill already raised or failed",
                       tradeId, orEmpty(message.status));
        return;
    }
    // A trade being tried again on chain is matched as the venue counts it (the order's
    // figures and the wallet hold it): its fill stands until the venue says it failed.
    if (isRetrying(message.status))
        logger().debug(u"ACT UserTrade id={Id} order={Order} retrying: a fill until it fails",
                       tradeId, orderId);
    m_trades.remember(tradeId, {PolyTradeMemory::Fate::Raised, orderId, market, shown.runnerId});
    Q_EMIT orderUpdated(ownFillUpdate(orderId, market, shown.runnerId, fill.toLeg()));
}

void PolymarketStock::keepTold(const StockOrderUpdate& update)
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

QCoro::Task<void> PolymarketStock::reReadOrderAsync(QString orderId, Withdrawal withdrawal)
{
    QPointer<PolymarketStock> self(this);
    const CancellationToken noCancel;
    const ApiResponse<PolyOpenOrder> read = co_await m_venue.clob->getOrderAsync(orderId, noCancel);
    if (!self)
        co_return;
    if (!read.isSuccess || !read.data) {
        logger().warn(u"Failed to read order {Order} again: {Error}", orderId,
                      read.error.value_or(u"no order"_s));
        // A fill nobody was told of needs no withdrawal: the order's next update tells.
        if (!withdrawal.tradeIds.isEmpty() && !withdrawal.neverTold)
            Q_EMIT orderUpdated(unreadWithdrawal(orderId, withdrawal));
        co_return;
    }
    const QString conditionId = read.data->market.value_or(QString());
    const std::optional<PolymarketLegs> legs = co_await legsAsync(conditionId, noCancel);
    if (!self)
        co_return;
    StockOrderUpdate update = updateOf(*onRunnerOrder(*read.data, legs));
    if (update.id.isEmpty())
        update.id = orderId;
    keepTold(update);
    update.withdrawn = std::move(withdrawal.tradeIds);
    Q_EMIT orderUpdated(update);
}

// ---- live scores ----

std::pair<std::optional<qint32>, std::optional<qint32>>
PolymarketStock::splitScore(const std::optional<QString>& score)
{
    if (!score || score->isEmpty())
        return {};
    const qsizetype dash = score->indexOf(u'-');
    if (dash < 1)
        return {};
    bool homeOk = false;
    bool awayOk = false;
    const qint32 home = QStringView(*score).left(dash).trimmed().toInt(&homeOk);
    const qint32 away = QStringView(*score).mid(dash + 1).trimmed().toInt(&awayOk);
    if (!homeOk || !awayOk)
        return {};
    return {home, away};
}

std::optional<QDateTime> PolymarketStock::parseMatchTime(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = text->trimmed().toLongLong(&ok);
    if (ok && seconds > 0)
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return parseGameTime(text);
}

void PolymarketStock::onSportsGame(const PolySportsMessage& message)
{
    const QString gameId = message.gameId && !message.gameId->isEmpty()
                               ? *message.gameId
                               : orEmpty(message.metadataGameId);
    if (gameId.isEmpty())
        return;
    const auto [home, away] = splitScore(message.score);
    const std::optional<QString> sport =
        message.eventState ? message.eventState->type : std::optional<QString>();
    const auto flag = [](const std::optional<bool>& value) {
        return value ? (*value ? u"True"_s : u"False"_s) : QString();
    };
    logger().debug(u"ACT Game {Game} {Home} {Score} {Away} period={Period} elapsed={Elapsed} "
                   u"live={Live} ended={Ended} sport={Sport}",
                   gameId, orEmpty(message.homeTeam), orEmpty(message.score),
                   orEmpty(message.awayTeam), orEmpty(message.period), orEmpty(message.elapsed),
                   flag(message.live), flag(message.ended), orEmpty(sport));
    if (!isSignalConnected(QMetaMethod::fromSignal(&PolymarketStock::gameUpdated)))
        return;
    StockGameUpdate update;
    update.gameId = gameId;
    update.league = message.league;
    update.homeName = orEmpty(message.homeTeam);
    update.awayName = orEmpty(message.awayTeam);
    update.summary = nonEmptyText(message.score);
    update.kindName = sport;
    update.period = nonEmptyText(message.period);
    update.elapsed = nonEmptyText(message.elapsed);
    update.isLive = message.live.value_or(false);
    update.isFinished = message.ended.value_or(false);
    update.homeScore = home;
    update.awayScore = away;
    update.finishedAt = message.finishedAt ? message.finishedAt : message.finishedTimestamp;
    Q_EMIT gameUpdated(update);
}

} // namespace vexlane
