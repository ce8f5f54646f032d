#include "polymarket/stock/PolymarketStock.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <string_view>

#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QPointer>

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
#include "polymarket/stock/PolyBalances.h"
#include "polymarket/stock/PolyCaches.h"
#include "polymarket/stock/PolyCatalogue.h"
#include "polymarket/stock/PolyRedeem.h"
#include "polymarket/stock/PolyTermsWarm.h"

namespace vexlane {

namespace {

std::optional<QString> nonEmpty(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// ---- frame ----

PolymarketStock::PolymarketStock(PolymarketStockOptions options, QObject* parent)
    : BetStock(parent), m_options(std::move(options)),
      m_venue(m_options.clock ? *m_options.clock : Clock::system())
{
    m_catalogue = std::make_unique<PolyCatalogue>(*this, m_venue.clock, m_options.timeZone);
    m_caches = std::make_unique<PolyCaches>(
        m_venue, PolyCaches::Hooks{.followsTicks = [this](const QString& conditionId) {
            return followsTicks(conditionId);
        }});
    m_balances = std::make_unique<PolyBalances>(
        m_venue, PolyBalances::Hooks{.updated = [this](const QList<StockBalance>& balances) {
            Q_EMIT balancesUpdated(balances);
        }});
    m_redeem = std::make_unique<PolyRedeem>(
        m_venue, PolyRedeem::Hooks{
                     .account = [this] { return account(); },
                     .pushBalances = [this] { return m_balances->pushAsync(u"redeem"_qs, true); },
                 });
}

PolymarketStock::~PolymarketStock()
{
    dispose();
}

void PolymarketStock::applyCredentials(const QString& mode, const QString& key,
                                       const QString& wallet)
{
    m_venue.signerKey = nonEmpty(key);
    m_venue.wallet = nonEmpty(wallet);
    m_venue.sessionMode = equalsIgnoreCase(mode, u"session");
    m_venue.network = sandbox() ? &PolyNetwork::testnet() : &PolyNetwork::mainnet();
    m_venue.makeClients(m_options.gammaBase, m_options.clobBase, m_options.dataBase,
                        m_options.relayerBase, logger(), logRaw());
}

bool PolymarketStock::supports(StockCapability capability) const
{
    return capability == StockCapability::TradedVolume ||
           capability == StockCapability::LiveScores || capability == StockCapability::Redeem;
}

void PolymarketStock::setRelayerKey(const std::optional<QString>& key)
{
    m_venue.relayerKey = key ? nonEmpty(key->trimmed()) : std::nullopt;
}

void PolymarketStock::dispose()
{
    m_balances->stop();
    disposeStreams();
}

void PolymarketStock::endCalls()
{
    m_venue.closeClients();
}

QDateTime PolymarketStock::now() const
{
    return m_venue.now();
}

bool PolymarketStock::hasSession() const
{
    return m_venue.hasSession();
}

// ---- caches (PolyCaches) ----

void PolymarketStock::rememberTerms(const GammaMarket& market)
{
    m_caches->rememberTerms(market);
}

std::optional<PolymarketLegs> PolymarketStock::knownLegs(const QString& conditionId) const
{
    return m_caches->knownLegs(conditionId);
}

QCoro::Task<void> PolymarketStock::warmTermsAsync(QStringList conditionIds,
                                                  CancellationToken cancel)
{
    return m_caches->warmTermsAsync(std::move(conditionIds), std::move(cancel));
}

bool PolymarketStock::followsTicks(const QString& conditionId) const
{
    return m_stream && m_stream->marketSocket().status() == FastWebStatus::Connected &&
           m_subscribed.contains(conditionId);
}

// ---- balances (PolyBalances) and redeem (PolyRedeem) ----

QCoro::Task<QList<StockBalance>> PolymarketStock::getBalancesAsync(CancellationToken cancel)
{
    return m_balances->readAsync(std::move(cancel));
}

QCoro::Task<void> PolymarketStock::subscribeBalancesAsync(CancellationToken)
{
    if (!m_balances->isSubscribed())
        connect(this, &PolymarketStock::orderUpdated, this, &PolymarketStock::onOwnOrderForBalance);
    return m_balances->subscribeAsync();
}

void PolymarketStock::onOwnOrderForBalance(const StockOrderUpdate& update)
{
    m_balances->requestPush(u"order "_qs + update.id + u' ' + enumName(update.status));
}

QCoro::Task<StockRedeem> PolymarketStock::redeemAsync(QString marketId, CancellationToken cancel)
{
    return m_redeem->redeemAsync(std::move(marketId), std::move(cancel));
}

void PolymarketStock::onSocketStatus(FastWebStatus status, const QString& channel)
{
    // Tick changes may pass unseen until the channel is up again: the kept order terms go.
    if (status != FastWebStatus::Connected)
        m_caches->forgetAllOrderTerms();
    StockLink mapped = StockLink::Down;
    if (status == FastWebStatus::Connecting)
        mapped = StockLink::Connecting;
    else if (status == FastWebStatus::Connected)
        mapped = StockLink::Up;
    logger().info(u"LINK {Stock} {Channel} socket {Status}: {From} -> {To}", u"Polymarket"_qs,
                  channel, toString(status), enumName(link()), enumName(mapped));
    setLink(mapped);
}

// ---- pure helpers ----

QString PolymarketStock::orDash(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

QString PolymarketStock::kindOf(qint32 accountKind)
{
    switch (accountKind) {
    case 0:
        return QStringLiteral("EOA");
    case 1:
        return QStringLiteral("Polymarket Proxy");
    case 2:
        return QStringLiteral("Safe Wallet");
    default:
        return QStringLiteral("Deposit Wallet");
    }
}

StockOrderPtr PolymarketStock::reject(const QString& code, const QString& text)
{
    auto order = std::make_shared<StockOrder>();
    order->status = StockOrderStatus::Failed;
    order->errorCode = code;
    order->error = text;
    return order;
}

StockOrderPtr PolymarketStock::explain(const std::optional<QString>& code,
                                       const std::optional<QString>& text, const QString& webSite)
{
    const QString message = text && !text->isEmpty() ? *text : QStringLiteral("Order rejected.");
    const QString lower = message.toLower();
    const auto has = [&lower](QStringView part) { return lower.contains(part); };
    if (has(u"maker address not allowed") || has(u"poly_1271 is not supported") ||
        has(u"not deployed") || has(u"not registered") || has(u"signer address has to be"))
        return reject(QStringLiteral("WALLET_NOT_SETUP"),
                      u"This wallet cannot trade yet. Open "_qs + webSite +
                          u" with the same account, finish the setup it asks for, then log in "
                          u"again."_qs);
    if (has(u"does not match") || has(u"does not own") || has(u"does not control"))
        return reject(QStringLiteral("WRONG_KEY"),
                      QStringLiteral("This key does not control that wallet. Use the key of the "
                                     "account that holds the funds."));
    return reject(code && !code->isEmpty() ? *code : StockOrder::kUnknownError, message);
}

StockOrderStatus PolymarketStock::mapOrderStatus(const std::optional<QString>& status,
                                                 const Decimal& matched, const Decimal& size)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == u"delayed")
        return StockOrderStatus::Pending;
    if (s == u"cancelled" || s == u"canceled")
        return StockOrderStatus::Cancelled;
    // A resting order that crossed in part is "matched" with shares still open; one filled to
    // its size is done even when the venue's status text lags.
    return statusByAmounts(s == u"matched" ? StockOrderStatus::Matched
                                           : StockOrderStatus::Unmatched,
                           matched, size - matched);
}

bool PolymarketStock::isAlreadyGone(const QString& reason)
{
    return containsIgnoreCase(reason, u"be found") || containsIgnoreCase(reason, u"not found") ||
           containsIgnoreCase(reason, u"already canceled") ||
           containsIgnoreCase(reason, u"already cancelled");
}

std::optional<Decimal> PolymarketStock::toDecimalOdds(const Decimal& probability)
{
    if (probability <= Decimal(0) || probability >= Decimal(1))
        return std::nullopt;
    return (Decimal(1) / probability).round(6);
}

Decimal PolymarketStock::onTick(const Decimal& value, const Decimal& tick)
{
    if (tick <= Decimal(0))
        return value;
    return (value / tick).round(0, MidpointRounding::AwayFromZero) * tick;
}

Decimal PolymarketStock::baseUnitsToShares(const std::optional<QString>& amount)
{
    if (!amount)
        return {};
    const std::optional<Decimal> units = Decimal::tryParse(*amount, NumberStyles::Number);
    if (!units)
        return {};
    return *units / Decimal(1'000'000);
}

std::optional<QString> PolymarketStock::titleOf(const QList<ClobToken>& tokens,
                                                const QString& tokenId)
{
    for (const ClobToken& token : tokens) {
        if (token.tokenId == tokenId)
            return token.outcome.value_or(QString());
    }
    return std::nullopt;
}

std::optional<QString> PolymarketStock::complement(const QList<ClobToken>& tokens,
                                                   const QString& tokenId)
{
    if (tokens.size() != 2)
        return std::nullopt;
    for (const ClobToken& token : tokens) {
        if (token.tokenId && !token.tokenId->isEmpty() && *token.tokenId != tokenId)
            return token.tokenId;
    }
    return std::nullopt;
}

std::shared_ptr<const StockLadder> PolymarketStock::tickLadder(const QString& marketId,
                                                               const Decimal& tick)
{
    if (tick <= Decimal(0) || tick >= Decimal(1))
        return nullptr;
    QList<Decimal> prices;
    for (Decimal p = tick; p < Decimal(1); p += tick)
        prices.append((Decimal(1) / p).round(6));
    return std::make_shared<const StockLadder>(marketId, std::move(prices));
}

QList<StockRunnerPtr> PolymarketStock::runners(const QList<std::shared_ptr<PolymarketRunner>>& list)
{
    QList<StockRunnerPtr> out;
    if (list.size() == 2) {
        out.append(std::make_shared<PolymarketRunner>(list[0]->id, list[0]->title, list[1]->id,
                                                      list[0]->iconUrl));
        out.append(std::make_shared<PolymarketRunner>(list[1]->id, list[1]->title, list[0]->id,
                                                      list[1]->iconUrl));
        if (PolymarketLegs::isYesNo({out[0]->title, out[1]->title}))
            out.removeLast();
        return out;
    }
    for (const auto& runner : list)
        out.append(runner);
    return out;
}

QList<StockRunnerPtr> PolymarketStock::buildOutcomes(const std::optional<QString>& outcomes,
                                                     const std::optional<QString>& tokenIds)
{
    const QList<QString> names = PolymarketJson::readStringList(outcomes);
    const QList<QString> ids = PolymarketJson::readStringList(tokenIds);
    if (ids.isEmpty() || ids.size() != names.size())
        return {};
    QList<std::shared_ptr<PolymarketRunner>> list;
    for (qsizetype i = 0; i < ids.size(); ++i)
        list.append(std::make_shared<PolymarketRunner>(ids[i], names[i]));
    return runners(list);
}

QList<ClobToken> PolymarketStock::runnerTokens(const QList<ClobToken>& tokens)
{
    if (tokens.size() == 2 && PolymarketLegs::isYesNo({tokens[0].outcome.value_or(QString()),
                                                       tokens[1].outcome.value_or(QString())}))
        return {tokens[0]};
    return tokens;
}

std::optional<QDateTime> PolymarketStock::parseGameTime(const std::optional<QString>& text)
{
    if (!text || isBlank(*text))
        return std::nullopt;
    return parseDateTimeEnUs(*text);
}

bool PolymarketStock::isConditionId(const QString& id)
{
    return id.size() >= 2 && id[0] == u'0' && (id[1] == u'x' || id[1] == u'X');
}

std::shared_ptr<PolymarketMarket> PolymarketStock::toStockMarket(
    const ClobMarket& market, const Decimal& feeRate, const std::optional<QString>& eventId,
    const std::optional<QString>& eventTitle, const std::optional<QString>& gameId,
    const std::optional<QString>& icon, const QDateTime& now)
{
    auto out = std::make_shared<PolymarketMarket>();
    out->id = market.conditionId.value_or(QString());
    out->name = market.question.value_or(QString());
    out->eventId = eventId.value_or(QString());
    out->eventName = eventTitle.value_or(QString());
    out->gameId = gameId.value_or(QString());
    out->iconUrl = icon.value_or(QString());
    out->feeRate = feeRate;
    const bool closed = market.active == false || market.closed == true ||
                        market.acceptingOrders == false || market.enableOrderBook == false;
    out->state = closed ? StockMarketState::Closed : StockMarketState::Open;
    out->delay = market.secondsDelay;
    out->startTime = parseGameTime(market.gameStartTime);
    out->inPlay = out->startTime && *out->startTime <= now && market.closed != true;
    out->endTime = market.endDateIso;
    QList<std::shared_ptr<PolymarketRunner>> list;
    for (const ClobToken& token : market.tokens.value_or(QList<ClobToken>())) {
        if (token.tokenId)
            list.append(std::make_shared<PolymarketRunner>(*token.tokenId,
                                                           token.outcome.value_or(QString())));
    }
    out->setRunners(runners(list));
    return out;
}

Decimal PolymarketStock::yesPrice(const GammaMarket& market)
{
    const QList<QString> prices = PolymarketJson::readStringList(market.outcomePrices);
    if (prices.isEmpty())
        return {};
    return Decimal::tryParse(prices[0].trimmed(), NumberStyles::Any).value_or(Decimal());
}

bool PolymarketStock::areRunners(const QList<GammaMarket>& markets)
{
    if (markets.size() < 2)
        return false;
    const QString type = markets[0].sportsMarketType.value_or(QString());
    for (const GammaMarket& m : markets) {
        if (m.negRisk != true || m.sportsMarketType.value_or(QString()) != type)
            return false;
    }
    return true;
}

qint32 PolymarketStock::titlePosition(const QString& eventTitle, const QString& name)
{
    const qsizetype at = indexOfIgnoreCase(eventTitle, name);
    return at < 0 ? std::numeric_limits<qint32>::max() : qint32(at);
}

QList<PolymarketStock::EventRunner> PolymarketStock::orderRunners(QList<EventRunner> runners,
                                                                  const QString& eventTitle)
{
    if (runners.size() > 3) {
        std::stable_sort(
            runners.begin(), runners.end(),
            [](const EventRunner& a, const EventRunner& b) { return a.yesPrice > b.yesPrice; });
        return runners;
    }
    if (runners.size() != 3)
        return runners;
    qsizetype draw = -1;
    for (qsizetype i = 0; i < runners.size(); ++i) {
        if (runners[i].title.size() > 3 && startsWithIgnoreCase(runners[i].title, u"draw")) {
            draw = i;
            break;
        }
    }
    if (draw < 0)
        return runners;
    QList<EventRunner> others;
    for (qsizetype i = 0; i < runners.size(); ++i) {
        if (i != draw)
            others.append(runners[i]);
    }
    if (!eventTitle.isEmpty()) {
        std::stable_sort(others.begin(), others.end(),
                         [&eventTitle](const EventRunner& a, const EventRunner& b) {
                             return titlePosition(eventTitle, a.title) <
                                    titlePosition(eventTitle, b.title);
                         });
    }
    return {others[0], runners[draw], others[1]};
}

// ---- market opening ----

QCoro::Task<std::optional<QList<PolymarketStock::EventRunner>>>
PolymarketStock::loadEventRunnersAsync(QString eventId, CancellationToken cancel)
{
    const auto cached = m_eventRunners.constFind(eventId);
    if (cached != m_eventRunners.constEnd())
        co_return *cached;
    QPointer<PolymarketStock> self(this);
    const ApiResponse<GammaEvent> read =
        co_await m_venue.gamma->fetchEventByIdAsync(eventId, cancel);
    if (!self || !read.isSuccess || !read.data || !read.data->markets)
        co_return std::nullopt;
    const GammaEvent& event = *read.data;
    const QList<GammaMarket>& markets = *event.markets;
    if (!areRunners(markets))
        co_return std::nullopt;
    QList<EventRunner> list;
    for (const GammaMarket& market : markets) {
        m_caches->rememberTerms(market);
        if (!market.conditionId || market.conditionId->isEmpty())
            continue;
        const QList<StockRunnerPtr> outcomes = buildOutcomes(market.outcomes, market.clobTokenIds);
        if (outcomes.isEmpty())
            continue;
        const auto* first = static_cast<const PolymarketRunner*>(outcomes[0].get());
        EventRunner runner;
        runner.conditionId = *market.conditionId;
        runner.yesTokenId = first->id;
        if (!first->oppositeId.isEmpty())
            runner.noTokenId = first->oppositeId;
        if (market.groupItemTitle && !market.groupItemTitle->isEmpty())
            runner.title = *market.groupItemTitle;
        else
            runner.title = market.question.value_or(*market.conditionId);
        if (market.icon && !market.icon->isEmpty())
            runner.icon = market.icon;
        else
            runner.icon = market.image;
        runner.yesPrice = yesPrice(market);
        list.append(std::move(runner));
    }
    if (list.isEmpty())
        co_return std::nullopt;
    const QString title = event.title.value_or(QString());
    list = orderRunners(std::move(list), title);
    m_eventRunners.insert(eventId, list);
    if (!title.isEmpty())
        m_eventTitles.insert(eventId, title);
    if (event.gameId && !event.gameId->isEmpty())
        m_eventGames.insert(eventId, *event.gameId);
    m_eventLive.insert(eventId, {event.live == true && event.ended != true, now()});
    QStringList titles;
    for (const EventRunner& r : list) {
        m_runnerConditions.insert(r.yesTokenId, r.conditionId);
        titles.append(r.title);
    }
    logger().debug(u"ACT Event {Event} -> {Count} runners: {Runners}", eventId, list.size(),
                   titles.join(u", "_qs));
    co_return list;
}

QCoro::Task<bool> PolymarketStock::eventLiveAsync(QString eventId, CancellationToken cancel)
{
    const auto stored = m_eventLive.constFind(eventId);
    if (stored != m_eventLive.constEnd() && stored->second.msecsTo(now()) < kLivenessMs)
        co_return stored->first;
    QPointer<PolymarketStock> self(this);
    std::optional<bool> live;
    try {
        const ApiResponse<GammaEvent> read =
            co_await m_venue.gamma->fetchEventByIdAsync(eventId, cancel);
        if (read.isSuccess && read.data)
            live = read.data->live == true && read.data->ended != true;
        else if (!read.isSuccess && self)
            logger().warn(HttpRequestException(read.error.value_or(QString())),
                          u"Failed to refresh the liveness of event {Event}", eventId);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        if (self)
            logger().warn(e, u"Failed to refresh the liveness of event {Event}", eventId);
    }
    if (!self)
        co_return live.value_or(false);
    if (live) {
        m_eventLive.insert(eventId, {*live, now()});
        co_return *live;
    }
    const auto old = m_eventLive.constFind(eventId);
    co_return old != m_eventLive.constEnd() && old->first;
}

QCoro::Task<StockMarketPtr> PolymarketStock::getMarketAsync(QString marketId,
                                                            CancellationToken cancel)
{
    if (!isConditionId(marketId)) {
        StockMarketPtr event = co_await getEventMarketAsync(marketId, cancel);
        co_return event;
    }
    QPointer<PolymarketStock> self(this);
    const ApiResponse<ClobMarket> book = co_await m_venue.clob->fetchMarketAsync(marketId, cancel);
    if (!self || !book.isSuccess || !book.data || !book.data->conditionId)
        co_return {};
    const ApiResponse<QList<GammaMarket>> catalogue =
        co_await m_venue.gamma->fetchMarketByConditionAsync(marketId, cancel);
    if (!self)
        co_return {};
    std::optional<QString> eventId;
    std::optional<QString> eventTitle;
    std::optional<QString> gameId;
    std::optional<QString> icon;
    if (catalogue.isSuccess && catalogue.data && !catalogue.data->isEmpty()) {
        const GammaMarket& first = catalogue.data->first();
        m_caches->rememberTerms(first);
        if (first.events && !first.events->empty()) {
            const GammaEvent& event = first.events->front();
            eventId = event.id;
            eventTitle = event.title;
            gameId = event.gameId;
        }
        icon = first.icon && !first.icon->isEmpty() ? first.icon : first.image;
    }
    const MarketTerms t = m_caches->terms(marketId);
    std::shared_ptr<PolymarketMarket> market =
        toStockMarket(*book.data, t.feeRate, eventId, eventTitle, gameId, icon, now());
    logger().debug(u"ACT GetMarket {Market} -> '{Name}' event={Event} outcomes={Outcomes}",
                   marketId, market->name, orDash(eventId), market->runners().size());
    co_return market;
}

QCoro::Task<StockMarketPtr> PolymarketStock::getEventMarketAsync(QString eventId,
                                                                 CancellationToken cancel)
{
    QPointer<PolymarketStock> self(this);
    const std::optional<QList<EventRunner>> list = co_await loadEventRunnersAsync(eventId, cancel);
    if (!self || !list)
        co_return {};
    const QString firstCondition = list->first().conditionId;
    const ApiResponse<ClobMarket> book =
        co_await m_venue.clob->fetchMarketAsync(firstCondition, cancel);
    const bool live = co_await eventLiveAsync(eventId, cancel);
    if (!self)
        co_return {};
    const std::optional<ClobMarket> clob = book.isSuccess ? book.data : std::nullopt;
    auto market = std::make_shared<PolymarketMarket>();
    market->id = eventId;
    market->name = m_eventTitles.value(eventId, eventId);
    market->eventId = eventId;
    market->eventName = m_eventTitles.value(eventId);
    market->gameId = m_eventGames.value(eventId);
    const bool closed = clob && (clob->closed == true || clob->active == false);
    market->state = closed ? StockMarketState::Closed : StockMarketState::Open;
    market->delay = clob ? clob->secondsDelay : std::nullopt;
    market->feeRate = m_caches->terms(firstCondition).feeRate;
    for (const EventRunner& r : *list) {
        if (r.icon && !r.icon->isEmpty()) {
            market->iconUrl = *r.icon;
            break;
        }
    }
    market->inPlay = live && !(clob && clob->closed == true);
    market->startTime = clob ? parseGameTime(clob->gameStartTime) : std::nullopt;
    market->endTime = clob ? clob->endDateIso : std::nullopt;
    QList<StockRunnerPtr> runnerList;
    for (const EventRunner& r : *list)
        runnerList.append(std::make_shared<PolymarketRunner>(
            r.yesTokenId, r.title, r.noTokenId.value_or(QString()), r.icon));
    market->setRunners(std::move(runnerList));
    co_return market;
}

QCoro::Task<std::optional<PolymarketLegs>> PolymarketStock::legsAsync(QString conditionId,
                                                                      CancellationToken cancel)
{
    if (conditionId.isEmpty())
        co_return std::nullopt;
    if (std::optional<PolymarketLegs> known = m_caches->knownLegs(conditionId))
        co_return known;
    QPointer<PolymarketStock> self(this);
    const ApiResponse<ClobMarket> book =
        co_await m_venue.clob->fetchMarketAsync(conditionId, cancel);
    if (!self)
        co_return std::nullopt;
    if (book.isSuccess && book.data && book.data->tokens)
        m_caches->remember(conditionId, *book.data->tokens);
    co_return m_caches->knownLegs(conditionId);
}

QCoro::Task<std::shared_ptr<const StockLadder>>
PolymarketStock::getLadderAsync(QString marketId, CancellationToken cancel)
{
    QString conditionId = marketId;
    QPointer<PolymarketStock> self(this);
    if (!isConditionId(marketId)) {
        const std::optional<QList<EventRunner>> list =
            co_await loadEventRunnersAsync(marketId, cancel);
        if (!self || !list)
            co_return {};
        conditionId = list->first().conditionId;
    }
    const ApiResponse<ClobMarket> book =
        co_await m_venue.clob->fetchMarketAsync(conditionId, cancel);
    if (!book.isSuccess || !book.data || !book.data->minimumTickSize)
        co_return {};
    co_return tickLadder(marketId, *book.data->minimumTickSize);
}

QCoro::Task<QStringList> PolymarketStock::resolvePairAsync(QString conditionId,
                                                           CancellationToken cancel)
{
    const ApiResponse<ClobMarket> book =
        co_await m_venue.clob->fetchMarketAsync(conditionId, cancel);
    QStringList ids;
    if (!book.isSuccess || !book.data || !book.data->tokens)
        co_return ids;
    for (const ClobToken& token : *book.data->tokens) {
        if (token.tokenId)
            ids.append(*token.tokenId);
    }
    co_return ids;
}

QCoro::Task<QList<StockTradedLevel>> PolymarketStock::getTradedAsync(QString marketId,
                                                                     CancellationToken cancel)
{
    if (isConditionId(marketId)) {
        QList<StockTradedLevel> levels = co_await tradedOfConditionAsync(marketId, cancel);
        co_return levels;
    }
    QPointer<PolymarketStock> self(this);
    const std::optional<QList<EventRunner>> list = co_await loadEventRunnersAsync(marketId, cancel);
    QList<StockTradedLevel> out;
    if (!self || !list)
        co_return out;
    for (const EventRunner& r : *list) {
        const QList<StockTradedLevel> levels =
            co_await tradedOfConditionAsync(r.conditionId, cancel);
        for (const StockTradedLevel& level : levels) {
            if (level.runnerId == r.yesTokenId)
                out.append(level);
        }
    }
    co_return out;
}

QCoro::Task<QList<StockTradedLevel>>
PolymarketStock::tradedOfConditionAsync(QString conditionId, CancellationToken cancel)
{
    constexpr qint32 kPage = 500;
    constexpr qint32 kPages = 10;
    QPointer<PolymarketStock> self(this);
    const QStringList tokens = co_await resolvePairAsync(conditionId, cancel);
    QList<StockTradedLevel> out;
    if (!self || tokens.isEmpty())
        co_return out;
    struct Volume {
        QString token;
        Decimal price;
        Decimal shares;
    };
    OrderedMap<QString, Volume> volume;
    const auto add = [&volume](const QString& token, const Decimal& price, const Decimal& shares) {
        Volume& v = volume[token + u'|' + price.normalized().toString()];
        v.token = token;
        v.price = price;
        v.shares += shares;
    };
    for (qint32 page = 0; page < kPages; ++page) {
        const ApiResponse<QList<PolyTrade>> read =
            co_await m_venue.data->fetchTradesAsync(conditionId, kPage, page * kPage, cancel);
        if (!self || !read.isSuccess || !read.data || read.data->isEmpty())
            break;
        for (const PolyTrade& trade : *read.data) {
            if (trade.price <= Decimal(0) || trade.price >= Decimal(1) || trade.size <= Decimal(0))
                continue;
            const QString token = trade.asset.value_or(tokens.first());
            if (!tokens.contains(token))
                continue;
            add(token, trade.price.round(6), trade.size);
        }
        if (read.data->size() < kPage)
            break;
    }
    if (tokens.size() == 2) {
        std::vector<Volume> seen;
        seen.reserve(size_t(volume.size()));
        for (const auto& entry : volume)
            seen.push_back(entry.second);
        for (const Volume& v : seen)
            add(v.token == tokens[0] ? tokens[1] : tokens[0], (Decimal(1) - v.price).round(6),
                v.shares);
    }
    for (const auto& entry : volume) {
        const Volume& v = entry.second;
        out.append({v.token, PolyFills::odds(v.price), (v.shares * v.price).round(2)});
    }
    co_return out;
}

QCoro::Task<std::optional<QString>>
PolymarketStock::resolveRunnerMarketAsync(QString eventId, QString runnerId,
                                          CancellationToken cancel)
{
    const auto hit = m_runnerConditions.constFind(runnerId);
    if (hit != m_runnerConditions.constEnd())
        co_return *hit;
    QPointer<PolymarketStock> self(this);
    co_await loadEventRunnersAsync(eventId, cancel);
    if (!self)
        co_return std::nullopt;
    const auto after = m_runnerConditions.constFind(runnerId);
    if (after == m_runnerConditions.constEnd())
        co_return std::nullopt;
    co_return *after;
}

QCoro::Task<void> PolymarketStock::subscribeMarketsAsync(QStringList marketIds,
                                                         CancellationToken cancel)
{
    QPointer<PolymarketStock> self(this);
    QStringList resolved;
    for (const QString& id : marketIds) {
        if (isConditionId(id)) {
            if (!resolved.contains(id))
                resolved.append(id);
            continue;
        }
        const std::optional<QList<EventRunner>> list = co_await loadEventRunnersAsync(id, cancel);
        if (!self)
            co_return;
        const QList<EventRunner> runners = list.value_or(QList<EventRunner>());
        for (const EventRunner& r : runners) {
            if (!resolved.contains(r.conditionId))
                resolved.append(r.conditionId);
        }
    }
    co_await m_caches->warmTermsAsync(resolved, cancel);
    if (!self)
        co_return;
    qsizetype newConditions = 0;
    QStringList newTokens;
    QStringList alreadyOn;
    for (const QString& conditionId : resolved) {
        if (m_subscribed.contains(conditionId)) {
            alreadyOn.append(conditionId);
            continue;
        }
        const ApiResponse<ClobMarket> book =
            co_await m_venue.clob->fetchMarketAsync(conditionId, cancel);
        if (!self)
            co_return;
        if (!book.isSuccess || !book.data || !book.data->tokens)
            continue;
        m_caches->remember(conditionId, *book.data->tokens);
        QStringList ids;
        const QList<ClobToken> tokens = runnerTokens(*book.data->tokens);
        for (const ClobToken& token : tokens) {
            if (token.tokenId && !token.tokenId->isEmpty())
                ids.append(*token.tokenId);
        }
        if (ids.isEmpty() || m_subscribed.contains(conditionId))
            continue;
        m_subscribed.insert(conditionId, ids);
        m_caches->keepOrderTerms(conditionId, *book.data);
        ++newConditions;
        for (const QString& token : ids) {
            m_tokenConditions.insert(token, conditionId);
            m_books.insert(token, TokenBook{});
            newTokens.append(token);
        }
    }
    logger().debug(u"ACT Subscribe markets={Markets} resolved={Resolved} newConditions={New} "
                   u"newTokens={Tokens} alreadyOn={Already}",
                   marketIds.join(u','), resolved.size(), newConditions, newTokens.size(),
                   alreadyOn.size());
    if (!newTokens.isEmpty())
        ensureStream().marketSocket().addAssets(newTokens);
    // The user channel's subscription runs reconcileOwnStateAsync.
    if (m_venue.clob && m_venue.clob->credentials())
        ensureUserStream();
    for (const QString& conditionId : alreadyOn) {
        emitMarketSnapshot(conditionId);
        // A handler may have ended the adapter: the other books are gone with it.
        if (!self)
            co_return;
    }
}

QCoro::Task<void> PolymarketStock::subscribeGamesAsync(QStringList gameIds, CancellationToken)
{
    ensureSportsStream().watch(gameIds);
    co_return;
}

} // namespace vexlane
