// The adapter's live side: the handlers of the user and sports channels.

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
    // Rounding to even keeps many small amounts from drifting upwards: 2.5 shares at 0.05 make
    // 0.125 and become 0.12, while 2.7 shares at 0.05 make 0.135 and become 0.14.
    return (shares * probability).round(2, MidpointRounding::ToEven);
}

// An empty text and an absent one come out alike, so a listener has one form of "not given" to
// test for.
std::optional<QString> nonEmptyText(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

QString orEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

} // namespace

// ---- own orders and trades ----

namespace {

/// A token item as shown on its runner: through the market's legs when known, else on the
/// token itself with the side of its text.
PolymarketOnRunner onRunner(const std::optional<PolymarketLegs>& legs,
                            const std::optional<QString>& asset,
                            const std::optional<QString>& outcome,
                            const std::optional<QString>& sideText, const Decimal& probability)
{
    // Absent texts go in as empty strings. The result carries its own side and probability, which
    // may differ from those passed in, so callers compute odds and money from the result and not
    // from the message.
    return PolymarketLegs::shown(legs, orEmpty(asset), orEmpty(outcome),
                                 PolyFills::sideOf(orEmpty(sideText)), probability);
}

} // namespace

// Turns one order message into a StockOrderUpdate on its runner, in odds and money. The message
// must carry an id and a market, as both are dereferenced unchecked; the other fields may be
// absent, and absent figures count as zero.
void PolymarketStock::onUserOrder(const PolyUserOrderMessage& message)
{
    const QString& orderId = *message.id;
    const QString& market = *message.market;
    const Decimal original = message.originalSize.value_or(Decimal(0));
    const Decimal matched = message.sizeMatched.value_or(Decimal(0));
    StockOrderStatus status = StockOrderStatus::Unmatched;
    // A cancellation is tested first, so an order cancelled after a part match reads Cancelled and
    // not PartiallyMatched; the matched part still travels in the update. Without one, 0 of 100
    // matched is Unmatched, 40 of 100 is PartiallyMatched and 100 of 100 is Matched.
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
    // Price and amounts use the probability as shown on the runner. With 100 shares, 40 of them
    // matched, at a shown 0.40, the size is 40.00, the remaining 24.00 and the matched 16.00.
    update.price = PolyFills::odds(shown.probability);
    update.size = money(original, shown.probability);
    update.remaining = money(original - matched, shown.probability);
    // Left unset when the message names no matched size, so that silence is not taken for a match
    // of zero.
    if (message.sizeMatched)
        update.matched = money(matched, shown.probability);
    // Recorded before the signal goes out, so a directly connected slot that calls back in finds
    // the order's new state.
    keepTold(update);
    Q_EMIT orderUpdated(update);
}

// Works out the wallet's own part of a trade, as maker or as taker, and raises its fill at most
// once per trade id. A failed trade leaves through onFailedTrade instead. The message must carry
// an id and a market.
void PolymarketStock::onUserTrade(const PolyUserTradeMessage& message)
{
    const QString& tradeId = *message.id;
    const QString& market = *message.market;
    // The wallet decides which maker orders are ours. Without one configured, the signer's own
    // address stands in; with neither, the trade is read as the taker's.
    std::optional<QString> wallet = m_venue.wallet;
    if (!wallet && m_venue.clob)
        wallet = m_venue.clob->signerAddress();
    // These pointers reach into the message's own list, so they hold only as long as the message
    // does and must not be kept beyond this call.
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
        // Several own maker orders in one trade become a single fill at their share-weighted
        // price: 30 shares at 0.40 and 10 at 0.60 give 18 / 40 = 0.45.
        Decimal weighted;
        for (const PolyUserTradeMakerOrder* maker : own) {
            const Decimal amount = maker->matchedAmount.value_or(Decimal(0));
            shares = shares + amount;
            weighted = weighted + amount * maker->price.value_or(Decimal(0));
        }
        // With no shares matched there is nothing to divide by, so the first own order's price is
        // taken.
        probability = shares > Decimal(0) ? weighted / shares : lead->price.value_or(Decimal(0));
    } else {
        shares = message.size.value_or(Decimal(0));
        probability = message.price.value_or(Decimal(0));
    }
    // For a maker, the trade's top-level fields may describe the other party's order, so asset,
    // side and outcome come from the first own maker order and fall back to the message field by
    // field.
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
    // This test must stay ahead of the memory check below: a failure often concerns a trade whose
    // fill was already raised, and that check would drop it as a repeat.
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
    // Remembered before the signal, so that a repeat of the trade arriving while slots run is
    // already known and raises no second fill.
    m_trades.remember(tradeId, {PolyTradeMemory::Fate::Raised, orderId, market, shown.runnerId});
    Q_EMIT orderUpdated(ownFillUpdate(orderId, market, shown.runnerId, fill.toLeg()));
}

// Files an order by the state last told to listeners: a working one in m_knownOrders with its
// whole update, an ended one with a match in m_matchedOrders with the time. An order ended without
// a match is kept in neither.
void PolymarketStock::keepTold(const StockOrderUpdate& update)
{
    if (update.status == StockOrderStatus::Unmatched ||
        update.status == StockOrderStatus::PartiallyMatched) {
        m_knownOrders.insert(update.id, update);
        // A working order belongs to m_knownOrders alone, so an earlier entry among the matched
        // ones has to go.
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

// Reads an order afresh and tells its present state together with the trades withdrawn from it.
// The parameters are taken by value because the coroutine outlives the caller's statement.
QCoro::Task<void> PolymarketStock::reReadOrderAsync(QString orderId, Withdrawal withdrawal)
{
    // The adapter may be destroyed during a wait; the guard turns null then, and no member may be
    // touched after a co_await until it was checked.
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
    // A missing market becomes an empty id, and the lookup of the legs is another wait, hence the
    // second check of the guard below.
    const QString conditionId = read.data->market.value_or(QString());
    const std::optional<PolymarketLegs> legs = co_await legsAsync(conditionId, noCancel);
    if (!self)
        co_return;
    StockOrderUpdate update = updateOf(*onRunnerOrder(*read.data, legs));
    // The record may come without its id; listeners match updates by it, so the id asked for is
    // filled in before the update is kept.
    if (update.id.isEmpty())
        update.id = orderId;
    // The copy kept here is taken before the withdrawn trades are added, so they travel only in
    // the signal sent now.
    keepTold(update);
    update.withdrawn = std::move(withdrawal.tradeIds);
    Q_EMIT orderUpdated(update);
}

// ---- live scores ----

std::pair<std::optional<qint32>, std::optional<qint32>>
PolymarketStock::splitScore(const std::optional<QString>& score)
{
    // Gives both scores or neither: "2 - 1" yields 2 and 1, while "2-x" yields nothing.
    if (!score || score->isEmpty())
        return {};
    // The text is cut at its first dash. An index of -1 means no dash and 0 means nothing before
    // it, and both are refused; in "3-1-2" the rest "1-2" is no number, so that is refused too.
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

// Accepts a match time either as whole seconds since the epoch, taken as UTC, or as a date text.
// Zero, a negative number or anything not numeric goes on to parseGameTime.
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
    // Without an id under either name, listeners could not tell which game the update belongs to,
    // so it is dropped.
    if (gameId.isEmpty())
        return;
    const auto [home, away] = splitScore(message.score);
    const std::optional<QString> sport =
        message.eventState ? message.eventState->type : std::optional<QString>();
    // Three outcomes for the log: an absent flag prints as empty, which keeps it apart from an
    // explicit False.
    const auto flag = [](const std::optional<bool>& value) {
        return value ? (*value ? u"True"_s : u"False"_s) : QString();
    };
    logger().debug(u"ACT Game {Game} {Home} {Score} {Away} period={Period} elapsed={Elapsed} "
                   u"live={Live} ended={Ended} sport={Sport}",
                   gameId, orEmpty(message.homeTeam), orEmpty(message.score),
                   orEmpty(message.awayTeam), orEmpty(message.period), orEmpty(message.elapsed),
                   flag(message.live), flag(message.ended), orEmpty(sport));
    // The log line above is written for each named game, but the update is built only when
    // somebody listens.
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
    // Here an absent flag does become false, so a game of unknown state is told as neither live
    // nor finished.
    update.isLive = message.live.value_or(false);
    update.isFinished = message.ended.value_or(false);
    // Both stay unset when the score could not be split; the summary still carries the text as it
    // came.
    update.homeScore = home;
    update.awayScore = away;
    update.finishedAt = message.finishedAt ? message.finishedAt : message.finishedTimestamp;
    Q_EMIT gameUpdated(update);
}

} // namespace vexlane
