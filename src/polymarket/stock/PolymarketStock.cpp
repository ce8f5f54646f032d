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
#include "base/OrderedMap.h"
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
#include "polymarket/stock/PolyLiveChannels.h"
#include "polymarket/stock/PolyMarketBooks.h"
#include "polymarket/stock/PolyOwnOrders.h"
#include "polymarket/stock/PolyPositionFold.h"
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

/// The authentication's failure as what it is: the REST road's own texts for a call that got
/// no answer (a time-out, a network error) or a server error are no verdict on the key;
/// anything else is Polymarket's refusal.
[[noreturn]] void throwPolymarketLoginFailure(const QString& reason)
{
    if (reason == u"Request timed out")
        throw TimeoutException(u"Polymarket login got no answer: "_qs + reason);
    if (reason.startsWith(u"Network error:") || reason.startsWith(u"HTTP 5"))
        throw HttpRequestException(u"Polymarket login failed: "_qs + reason);
    throw InvalidOperationException(u"Polymarket login failed: "_qs + reason);
}

const QString kNoOrderId =
    QStringLiteral("The venue's answer named no order. Check the open orders before placing "
                   "it again.");

// The four statuses a placement answer carries (live, matched, delayed, unmatched); each
// names an order that the venue took.
bool isPlacementStatus(const std::optional<QString>& status)
{
    if (!status)
        return false;
    const QString s = status->toLower();
    return s == u"live" || s == u"matched" || s == u"delayed" || s == u"unmatched";
}

QString zeroBuilderCode()
{
    return QStringLiteral("0x") + QString(64, u'0');
}

QString textOrEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

std::optional<QString> nonEmptyText(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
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
    m_live = std::make_unique<PolyLiveChannels>(
        m_venue,
        PolyLiveChannels::Addresses{
            .market = m_options.marketStreamUri,
            .user = m_options.userStreamUri,
            .sports = m_options.sportsStreamUri,
        },
        PolyLiveChannels::Hooks{
            .book = [this](const PolyBookMessage& message) { m_books->onBook(message); },
            .priceChange =
                [this](const PolyPriceChangeMessage& message) { m_books->onPriceChange(message); },
            .lastTrade =
                [this](const PolyLastTradeMessage& message) { m_books->onLastTrade(message); },
            .tickSizeChange =
                [this](const PolyTickSizeChangeMessage& message) {
                    m_books->onTickSizeChange(message);
                },
            .marketResolved =
                [this](const PolyMarketResolvedMessage& message) {
                    m_books->onMarketResolved(message);
                },
            .marketStatus = [this](FastWebStatus status) { onSocketStatus(status, u"market"_qs); },
            .userOrder =
                [this](const PolyUserOrderMessage& message) { m_orders->onUserOrder(message); },
            .userTrade =
                [this](const PolyUserTradeMessage& message) { m_orders->onUserTrade(message); },
            .userSubscribed =
                [this] {
                    detach(m_orders->reconcileOwnStateAsync(), u"Polymarket own-state reconcile"_qs,
                           logger());
                },
            .sportsGame = [this](const PolySportsMessage& message) { onSportsGame(message); },
            .logRaw = [this] { return logRaw(); },
        });
    m_caches = std::make_unique<PolyCaches>(
        m_venue, PolyCaches::Hooks{.followsTicks = [this](const QString& conditionId) {
            return followsTicks(conditionId);
        }});
    m_orders = std::make_unique<PolyOwnOrders>(
        m_venue, *m_caches,
        PolyOwnOrders::Hooks{
            .orderUpdated = [this](const StockOrderUpdate& update) { Q_EMIT orderUpdated(update); },
            .legsAsync =
                [this](QString conditionId, CancellationToken cancel) {
                    return legsAsync(std::move(conditionId), std::move(cancel));
                },
            .warmTermsAsync =
                [this](QStringList conditionIds, CancellationToken cancel) {
                    return warmTermsBounded(*this, std::move(conditionIds), std::move(cancel));
                },
            .openOrdersAsync = [this] { return getOpenOrdersAsync({}); },
        });
    m_books = std::make_unique<PolyMarketBooks>(PolyMarketBooks::Hooks{
        .listened =
            [this] {
                return isSignalConnected(QMetaMethod::fromSignal(&PolymarketStock::priceUpdated));
            },
        .priceUpdated = [this](const StockPriceUpdate& update) { Q_EMIT priceUpdated(update); },
        .tickChanged =
            [this](const QString& conditionId, const std::optional<Decimal>& tick) {
                m_caches->changeTick(conditionId, tick);
            },
        .resolved = [this](const QString& conditionId) { m_caches->forgetOrderTerms(conditionId); },
    });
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
    m_live->dispose();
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
    return m_live->marketUp() && m_books->follows(conditionId);
}

// ---- market books (PolyMarketBooks) ----

void PolymarketStock::onBook(const PolyBookMessage& message)
{
    m_books->onBook(message);
}

void PolymarketStock::onPriceChange(const PolyPriceChangeMessage& message)
{
    m_books->onPriceChange(message);
}

std::optional<QDateTime> PolymarketStock::venueTime(const std::optional<qint64>& unixMs)
{
    if (!unixMs || *unixMs <= 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*unixMs, Qt::UTC);
}

// ---- own orders (PolyOwnOrders) ----

QCoro::Task<void> PolymarketStock::reconcileOwnStateAsync()
{
    return m_orders->reconcileOwnStateAsync();
}

bool PolymarketStock::raiseOwnFill(const PolyFill& fill)
{
    return m_orders->raiseOwnFill(fill);
}

const OrderedMap<QString, StockOrderUpdate>& PolymarketStock::knownOrders() const
{
    return m_orders->knownOrders();
}

QCoro::Task<QList<StockTradePtr>> PolymarketStock::getTradeHistoryAsync(qint32 limit,
                                                                        CancellationToken cancel)
{
    return m_orders->readTradesAsync(limit, std::nullopt, std::nullopt, std::move(cancel));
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
                               : textOrEmpty(message.metadataGameId);
    if (gameId.isEmpty())
        return;
    const auto [home, away] = splitScore(message.score);
    const std::optional<QString> sport =
        message.eventState ? message.eventState->type : std::optional<QString>();
    const auto flag = [](const std::optional<bool>& value) {
        return value ? (*value ? u"True"_qs : u"False"_qs) : QString();
    };
    logger().debug(u"ACT Game {Game} {Home} {Score} {Away} period={Period} elapsed={Elapsed} "
                   u"live={Live} ended={Ended} sport={Sport}",
                   gameId, textOrEmpty(message.homeTeam), textOrEmpty(message.score),
                   textOrEmpty(message.awayTeam), textOrEmpty(message.period),
                   textOrEmpty(message.elapsed), flag(message.live), flag(message.ended),
                   textOrEmpty(sport));
    if (!isSignalConnected(QMetaMethod::fromSignal(&PolymarketStock::gameUpdated)))
        return;
    StockGameUpdate update;
    update.gameId = gameId;
    update.league = message.league;
    update.homeName = textOrEmpty(message.homeTeam);
    update.awayName = textOrEmpty(message.awayTeam);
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
        out.append({v.token, PolyFills::odds(v.price), PolyFills::stake(v.shares, v.price)});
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
        if (m_books->follows(conditionId)) {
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
        if (!m_books->follow(conditionId, ids))
            continue;
        m_caches->keepOrderTerms(conditionId, *book.data);
        ++newConditions;
        newTokens.append(ids);
    }
    logger().debug(u"ACT Subscribe markets={Markets} resolved={Resolved} newConditions={New} "
                   u"newTokens={Tokens} alreadyOn={Already}",
                   marketIds.join(u','), resolved.size(), newConditions, newTokens.size(),
                   alreadyOn.size());
    if (!newTokens.isEmpty())
        m_live->market().marketSocket().addAssets(newTokens);
    // The user channel's subscription runs reconcileOwnStateAsync.
    if (m_venue.clob && m_venue.clob->credentials())
        m_live->user();
    for (const QString& conditionId : alreadyOn) {
        m_books->emitSnapshot(conditionId);
        // A handler may have ended the adapter: the other books are gone with it.
        if (!self)
            co_return;
    }
}

QCoro::Task<void> PolymarketStock::subscribeGamesAsync(QStringList gameIds, CancellationToken)
{
    m_live->sports().watch(gameIds);
    co_return;
}

// ---- login ----

QCoro::Task<bool> PolymarketStock::loginAsync(CancellationToken cancel)
{
    if (!m_venue.signerKey || !m_venue.clob) {
        logger().warn(u"Polymarket login: no private key");
        co_return false;
    }
    if (m_venue.sessionMode && !m_venue.wallet)
        throw InvalidOperationException(
            u"A Polymarket session key needs the deposit wallet it was authorized for."_qs);
    logger().info(u"Polymarket login: funder={Funder} session={Session}", orDash(m_venue.wallet),
                  m_venue.sessionMode);
    QPointer<PolymarketStock> self(this);
    const QString signerKey = *m_venue.signerKey;
    const quint64 chainId = quint64(m_venue.network->chainId);
    const std::optional<QString> failure =
        co_await m_venue.clob->authenticateAsync(signerKey, chainId, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    if (failure)
        throwPolymarketLoginFailure(*failure);
    const QString signer = m_venue.clob->signerAddress().value_or(QString());
    if (m_venue.sessionMode) {
        m_venue.sessionSigner = signer;
        m_venue.accountKind = 3;
        setAccount(StockAccount{*m_venue.wallet, kindOf(3)});
        logger().info(u"Polymarket logged in with a session key: signer={Signer} wallet={Wallet}",
                      signer, *m_venue.wallet);
        co_return true;
    }
    const QString deposit = co_await resolveDepositWalletAsync(signer, cancel);
    const std::optional<QString> profileWallet = co_await fetchAccountWalletAsync(signer, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    if (!m_venue.wallet)
        m_venue.wallet = profileWallet ? *profileWallet : deposit;
    const QString wallet = *m_venue.wallet;
    const qint32 kind = co_await resolveAccountTypeAsync(wallet, deposit, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    m_venue.accountKind = kind;
    setAccount(StockAccount{*m_venue.wallet, kindOf(kind)});
    logger().info(u"Polymarket logged in: signer={Signer} wallet={Wallet} kind={Kind}", signer,
                  *m_venue.wallet, kindOf(kind));
    if (kind != 3)
        throw InvalidOperationException(
            u"This is an older Polymarket account ("_qs + kindOf(kind) +
            u"). Polymarket only accepts orders from deposit wallets, which accounts created "
            u"on or after 4 May 2026 use. Log in with such an account to trade here."_qs);
    co_return true;
}

QCoro::Task<QString> PolymarketStock::resolveDepositWalletAsync(QString signer,
                                                                CancellationToken cancel)
{
    const QString uups = PolyWallet::deriveUupsDepositWallet(signer, *m_venue.network);
    const QString walletType = u"WALLET"_qs;
    const std::optional<bool> deployed =
        co_await m_venue.relayer->isWalletDeployedAsync(uups, walletType, cancel);
    if (deployed == true) {
        logger().info(u"Polymarket deposit wallet {Wallet} (UUPS, deployed)", uups);
        co_return uups;
    }
    const QString beacon = PolyWallet::deriveBeaconDepositWallet(signer, *m_venue.network);
    logger().info(u"Polymarket deposit wallet {Wallet} (beacon; UUPS {Uups} not deployed)", beacon,
                  uups);
    co_return beacon;
}

QCoro::Task<std::optional<QString>>
PolymarketStock::fetchAccountWalletAsync(QString signer, CancellationToken cancel)
{
    const ApiResponse<PolyPublicProfile> r =
        co_await m_venue.gamma->fetchPublicProfileAsync(signer, cancel);
    if (r.data && r.data->proxyWallet && !r.data->proxyWallet->isEmpty()) {
        const QString wallet = EthCrypto::toChecksumAddress(*r.data->proxyWallet);
        logger().info(u"Polymarket account wallet for {Signer} is {Wallet} ({Name})", signer,
                      wallet, orDash(r.data->name));
        co_return wallet;
    }
    logger().info(u"Polymarket has no account for {Signer}: {Error}", signer,
                  r.error.value_or(u"no wallet in the profile"_qs));
    co_return std::nullopt;
}

QCoro::Task<qint32> PolymarketStock::resolveAccountTypeAsync(QString wallet, QString depositWallet,
                                                             CancellationToken cancel)
{
    if (equalsIgnoreCase(wallet, depositWallet))
        co_return 3;
    if (equalsIgnoreCase(wallet, m_venue.clob->signerAddress().value_or(QString())))
        co_return 0;
    const std::array<qint32, 2> legacyTypes{1, 2};
    for (const qint32 type : legacyTypes) {
        const std::optional<Decimal> balance =
            co_await m_venue.clob->fetchCollateralBalanceAsync(type, cancel);
        logger().info(u"Polymarket legacy wallet {Wallet}: sigType {Type} reports {Balance}",
                      wallet, type, balance ? balance->toString() : u"no answer"_qs);
        if (balance && *balance > Decimal(0))
            co_return type;
    }
    co_return 1;
}

// ---- browse (PolyCatalogue) ----

QCoro::Task<QList<PolyCategory>> PolymarketStock::getCategoriesAsync(CancellationToken cancel)
{
    QList<PolyCategory> categories = co_await m_catalogue->getCategoriesAsync(cancel);
    co_return categories;
}

QCoro::Task<StockNodePage> PolymarketStock::getNodesAsync(StockMarketFilter filter,
                                                          PolyBrowse browse,
                                                          CancellationToken cancel)
{
    StockNodePage page =
        co_await m_catalogue->getNodesAsync(std::move(filter), std::move(browse), cancel);
    co_return page;
}

void PolymarketStock::resetBrowseWindow()
{
    m_catalogue->resetWindow();
}

QCoro::Task<StockMarketPage> PolymarketStock::getMarketsAsync(StockMarketFilter filter,
                                                              CancellationToken cancel)
{
    StockMarketPage page = co_await m_catalogue->getMarketsAsync(std::move(filter), cancel);
    co_return page;
}

QCoro::Task<QList<StockMarketSection>> PolymarketStock::getSectionsAsync(QString eventId,
                                                                         CancellationToken cancel)
{
    QList<StockMarketSection> sections =
        co_await m_catalogue->getSectionsAsync(std::move(eventId), cancel);
    co_return sections;
}

// ---- positions ----

QCoro::Task<QList<StockPositionPtr>> PolymarketStock::getPositionsAsync(CancellationToken cancel)
{
    QList<StockPositionPtr> out;
    if (!m_venue.wallet || !m_venue.data)
        co_return out;
    QPointer<PolymarketStock> self(this);
    const QString wallet = *m_venue.wallet;
    const ApiResponse<QList<PolyPosition>> open =
        co_await m_venue.data->fetchPositionsAsync(wallet, PolyVenue::kPositionLimit, cancel);
    if (!self || !open.isSuccess || !open.data)
        co_return out;
    const ApiResponse<QList<PolyClosedPosition>> closed =
        co_await m_venue.data->fetchClosedPositionsAsync(wallet, PolyVenue::kPositionLimit, cancel);
    if (!self)
        co_return out;
    QHash<QString, Decimal> realised;
    if (closed.isSuccess && closed.data) {
        for (const PolyClosedPosition& p : *closed.data) {
            if (p.conditionId)
                realised[*p.conditionId] += p.realizedPnl.value_or(Decimal());
        }
    }
    OrderedMap<QString, PolyPositionFold> folds;
    for (const PolyPosition& p : *open.data) {
        if (!p.conditionId || !p.asset)
            continue;
        folds[*p.conditionId].add(p, *p.asset);
    }
    for (const auto& [conditionId, fold] : folds) {
        if (fold.shown())
            out.append(std::make_shared<StockPosition>(
                fold.toRow(conditionId, realised.value(conditionId))));
    }
    co_return out;
}

// ---- order reads ----

QCoro::Task<StockOrderPtr> PolymarketStock::getOrderAsync(QString orderId, CancellationToken cancel)
{
    if (!hasSession())
        throw InvalidOperationException(u"Polymarket order fetch needs a signer key (apiKey "
                                        u"slot) and an authenticated session."_qs);
    QPointer<PolymarketStock> self(this);
    const ApiResponse<PolyOpenOrder> r = co_await m_venue.clob->getOrderAsync(orderId, cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    // Only the venue's own answer that it has no such order is "not found": a call that
    // failed says nothing about the order.
    if (!r.isSuccess && r.errorCode == PolymarketClobClient::kNotFound)
        co_return reject(PolymarketClobClient::kNotFound, r.error.value_or(u"Order not found."_qs));
    if (!r.isSuccess || !r.data)
        throw HttpRequestException(u"Polymarket order "_qs + orderId + u" could not be read: "_qs +
                                   r.error.value_or(u"no answer"_qs));
    const PolyOpenOrder order = *r.data;
    const std::optional<PolymarketLegs> legs =
        co_await legsAsync(order.market.value_or(QString()), cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    // On its runner, in odds and stakes, as placement and the open orders give it.
    StockOrderPtr shown = PolyOwnOrders::onRunnerOrder(order, legs);
    if (shown->id.isEmpty())
        shown->id = orderId;
    co_return shown;
}

QCoro::Task<QList<StockOrderPtr>> PolymarketStock::getOpenOrdersAsync(CancellationToken cancel)
{
    QList<StockOrderPtr> out;
    if (!m_venue.clob || !m_venue.clob->credentials())
        co_return out;
    QPointer<PolymarketStock> self(this);
    const ApiResponse<QList<PolyOpenOrder>> r = co_await m_venue.clob->fetchOpenOrdersAsync(cancel);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    // A failed read is no empty book: the caller must not conclude that an order is gone.
    if (!r.isSuccess)
        throw HttpRequestException(u"Polymarket open orders could not be read: "_qs +
                                   r.error.value_or(u"no answer"_qs));
    if (!r.data)
        co_return out;
    for (const PolyOpenOrder& o : *r.data) {
        const QString conditionId = o.market.value_or(QString());
        const std::optional<PolymarketLegs> legs = co_await legsAsync(conditionId, cancel);
        if (!self)
            throw ObjectDisposedException(u"PolymarketStock"_qs);
        out.append(PolyOwnOrders::onRunnerOrder(o, legs));
    }
    co_return out;
}

Decimal PolymarketStock::orderTermsOf(const Decimal& size, const Decimal& price,
                                      const Decimal& orderPrice) const
{
    if (price <= Decimal(1) || orderPrice <= Decimal(1) || price == orderPrice)
        return size;
    return size * price / orderPrice;
}

bool PolymarketStock::sameTerms(const StockOrderRequest& sent, const Decimal& price,
                                const Decimal& size) const
{
    if (sent.price <= Decimal(1) || price <= Decimal(1) || sent.size <= Decimal(0))
        return false;
    // The venue takes a probability on the market's tick (a lay may buy the other outcome
    // at the complement, the same grid) and lists it back as odds to 6 places: the listed
    // probability, back on its tick, is the sent one rounded to some tick of the venue.
    const Decimal asked = Decimal(1) / sent.price;
    const Decimal listed = (Decimal(1) / price).round(4);
    bool onGrid = false;
    for (const std::string_view tick : {"0.1", "0.01", "0.001", "0.0001"}) {
        const Decimal t = Decimal::parse(tick);
        const Decimal gap = asked > listed ? asked - listed : listed - asked;
        if (onTick(listed, t) == listed && gap * Decimal(2) <= t)
            onGrid = true;
    }
    if (!onGrid)
        return false;
    // The stake buys stake / p shares cut to hundredths (stake x odds before that rule),
    // listed as those shares at the listed probability, to the cent.
    const Decimal cent = Decimal::parse(u"0.01");
    for (const Decimal& shares :
         {(sent.size / listed).round(2, MidpointRounding::Floor), sent.size * sent.price}) {
        const Decimal expected = shares * listed;
        const Decimal gap = size > expected ? size - expected : expected - size;
        if (gap <= cent)
            return true;
    }
    return false;
}

// ---- placing and cancelling ----

QCoro::Task<StockOrderPtr> PolymarketStock::placeOrderAsync(StockOrderRequest request,
                                                            CancellationToken cancel)
{
    if (!hasSession())
        throw InvalidOperationException(u"Polymarket order needs a signer key (apiKey slot) and "
                                        u"an authenticated session."_qs);
    if (request.price <= Decimal(1) || request.size <= Decimal(0))
        co_return reject(u"BAD_ORDER"_qs, u"Price (decimal odds) must be > 1 and size > 0."_qs);
    QPointer<PolymarketStock> self(this);
    QString conditionId = request.marketId;
    if (!isConditionId(conditionId)) {
        const std::optional<QString> found =
            co_await resolveRunnerMarketAsync(request.marketId, request.runnerId, cancel);
        if (!found)
            co_return reject(u"MARKET"_qs, u"That runner does not belong to this event."_qs);
        conditionId = *found;
    }
    // A market the channel follows was read before and its tick changes came since: the
    // click goes straight to the order. Any other is read first.
    std::optional<ClobMarket> known = m_caches->followedOrderTerms(conditionId);
    if (!known) {
        ApiResponse<ClobMarket> read = co_await m_venue.clob->fetchMarketAsync(conditionId, cancel);
        if (!self)
            throw ObjectDisposedException(u"PolymarketStock"_qs);
        if (!read.isSuccess || !read.data || !read.data->minimumTickSize ||
            *read.data->minimumTickSize <= Decimal(0) || *read.data->minimumTickSize >= Decimal(1))
            co_return reject(u"MARKET"_qs, u"Market not found or has no tick size."_qs);
        known = std::move(read.data);
        m_caches->keepOrderTerms(conditionId, *known);
    }
    const ClobMarket& market = *known;
    const QList<ClobToken> tokens = market.tokens.value_or(QList<ClobToken>());
    const Decimal tick = *market.minimumTickSize;

    PolyTickConfig config;
    try {
        config = PolyOrderMath::configForTick(tick);
    } catch (const Error& e) {
        co_return reject(u"BAD_ORDER"_qs, e.message());
    }
    bool buy = request.side == StockSide::Back;
    // The probability the order is signed at. The stake buys stake / p shares at it (a lay
    // sells, or buys the other outcome with, as many), cut to the venue's share decimals so
    // that what is paid never exceeds the stake; stake x odds would be off by the rounding of
    // the odds, most of all on large stakes.
    Decimal p = PolyOrderMath::tickPrice(inverseOf(request.price, "The order price"), config);
    if (p <= Decimal(0) || p >= Decimal(1))
        co_return reject(u"BAD_ORDER"_qs, u"Odds of "_qs + request.price.toString() +
                                              u" fall outside this market's prices (tick "_qs +
                                              tick.normalized().toString() + u")."_qs);
    Decimal shares;
    try {
        shares = PolyOrderMath::sharesFor(request.size, p, config);
    } catch (const ArithmeticException&) {
        co_return reject(u"BAD_ORDER"_qs, u"The stake is too large."_qs);
    }
    if (market.minimumOrderSize && shares < *market.minimumOrderSize)
        co_return reject(u"MIN_ORDER"_qs, u"Stake buys "_qs + formatDecimal(shares, u"0.##") +
                                              u" shares, below the market minimum of "_qs +
                                              formatDecimal(*market.minimumOrderSize, u"0.######") +
                                              u'.');
    m_caches->remember(conditionId, tokens);
    const QString maker =
        m_venue.wallet ? *m_venue.wallet : m_venue.clob->signerAddress().value_or(QString());
    const qint32 signatureType = m_venue.wallet ? m_venue.accountKind : 0;
    QString tokenId = request.runnerId;
    StockSide side = request.side;
    if (!buy) {
        const std::optional<Decimal> balance =
            co_await m_venue.clob->fetchConditionalBalanceAsync(tokenId, signatureType, cancel);
        if (!self)
            throw ObjectDisposedException(u"PolymarketStock"_qs);
        const Decimal held = balance.value_or(Decimal());
        if (held >= shares) {
            co_await m_venue.clob->refreshConditionalAllowanceAsync(tokenId, signatureType, cancel);
            if (!self)
                throw ObjectDisposedException(u"PolymarketStock"_qs);
        } else {
            const std::optional<QString> other = complement(tokens, tokenId);
            if (!other)
                co_return reject(u"NO_SHARES"_qs,
                                 u"A lay sells shares of this outcome and only "_qs +
                                     formatDecimal(held, u"0.##") +
                                     u" are free. This market has no opposite outcome to buy "
                                     u"instead."_qs);
            p = onTick(Decimal(1) - p, tick);
            logger().info(u"Polymarket lay {Shares} of {Token}: {Held} shares held, buying "
                          u"{Other} at {Prob} instead",
                          shares, tokenId, held, *other, p);
            tokenId = *other;
            buy = true;
            side = StockSide::Back;
        }
    }
    const QString builder =
        m_options.builderCode.isEmpty() ? zeroBuilderCode() : m_options.builderCode;
    QString sessionSigner;
    if (m_venue.sessionMode)
        sessionSigner = m_venue.sessionSigner.value_or(QString());
    const bool negRisk = market.negRisk == true;
    const QString signerKey = *m_venue.signerKey;
    const PolyNetwork network = *m_venue.network;
    const QString orderType = u"GTC"_qs;
    const ApiResponse<PolyPlaceOrderResponse> placed = co_await m_venue.clob->placeOrderAsync(
        signerKey, maker, tokenId, buy, shares, p, tick, negRisk, signatureType, network, builder,
        orderType, sessionSigner, cancel, request.beforeSend);
    if (!self)
        throw ObjectDisposedException(u"PolymarketStock"_qs);
    // The market is read again for the next order unless this one was taken: a refusal may
    // come from terms that changed unseen.
    const bool taken = placed.isSuccess && placed.data && placed.data->success != false;
    if (!taken)
        m_caches->forgetOrderTerms(conditionId);
    // A lost answer is no refusal: the order may stand, and placing it again could double it.
    if (!placed.isSuccess && placed.errorCode == PolymarketClobClient::kAnswerLost)
        co_return reject(StockOrder::kUnknownError, placed.error.value_or(kNoOrderId));
    if (!placed.isSuccess)
        co_return explain(placed.errorCode, placed.error, m_options.webSite);
    if (!placed.data)
        co_return reject(StockOrder::kUnknownError, kNoOrderId);
    const PolyPlaceOrderResponse& answer = *placed.data;
    if (answer.success == false)
        co_return explain(placed.errorCode ? placed.errorCode : u"REFUSED"_qs, answer.errorMsg,
                          m_options.webSite);
    if (!answer.orderId || answer.orderId->isEmpty())
        co_return reject(StockOrder::kUnknownError, kNoOrderId);
    // A status outside the venue's four says nothing sure about the order: it may rest, be
    // filled or be gone. The caller reads the open orders back instead of showing a guess.
    if (!isPlacementStatus(answer.status))
        co_return reject(StockOrder::kUnknownError,
                         u"The venue answered order "_qs + *answer.orderId +
                             (answer.status ? u" with the status \""_qs + *answer.status +
                                                  u"\", which this program does not know."_qs
                                            : u" without a status."_qs));

    const QString title = titleOf(tokens, tokenId).value_or(QString());
    PolymarketOnRunner shown{tokenId, title, side, p};
    if (const std::optional<PolymarketLegs> legs = m_caches->knownLegs(conditionId))
        shown = legs->onRunner(tokenId, title, side, p);
    const Decimal filled = baseUnitsToShares(buy ? answer.takingAmount : answer.makingAmount);
    const Decimal matched = PolyFills::stake(filled, shown.probability);
    const Decimal size = PolyFills::stake(shares, shown.probability);
    auto order = std::make_shared<StockOrder>();
    order->id = answer.orderId.value_or(QString());
    order->marketId = conditionId;
    order->runnerId = shown.runnerId;
    order->runnerTitle = shown.title;
    order->side = shown.side;
    order->price = toDecimalOdds(shown.probability).value_or(request.price);
    order->size = size;
    order->status = mapOrderStatus(answer.status, matched, size);
    order->matched = matched;
    order->remaining = size - matched;
    // Matched as it arrived: the caller shows that match, which a trade of it that fails
    // unheard takes back.
    if (matched.sign() > 0)
        m_orders->toldMatched(order->id);
    co_return order;
}

QCoro::Task<StockOrderPtr> PolymarketStock::cancelOrderAsync(QString orderId,
                                                             CancellationToken cancel)
{
    if (!hasSession())
        throw InvalidOperationException(u"Polymarket cancel needs a signer key (apiKey slot) and "
                                        u"an authenticated session."_qs);
    const QPointer<PolymarketStock> self(this);
    const ApiResponse<PolyCancelResponse> r =
        co_await m_venue.clob->cancelOrderAsync(orderId, cancel);
    const bool took =
        r.isSuccess && r.data && r.data->canceled && r.data->canceled->contains(orderId);
    QString reason = u"Cancel refused."_qs;
    // The cancel did not take: the order may still work.
    const auto refused = [&](const QString& code) {
        StockOrderPtr failed = reject(code, reason);
        failed->id = orderId;
        return failed;
    };
    if (!took) {
        const QString* listed =
            r.data && r.data->notCanceled ? r.data->notCanceled->find(orderId) : nullptr;
        if (listed)
            reason = *listed;
        else if (r.error)
            reason = *r.error;
        // A lost answer says nothing of the order, whatever text or code came with it: the
        // venue may have cancelled it, and "UNKNOWN" has the caller read it back.
        if (r.answerLost)
            co_return refused(StockOrder::kUnknownError);
        if (!isAlreadyGone(reason))
            co_return refused(r.errorCode.value_or(u"CANCEL"_qs));
    }
    // The venue names the order, never how much of it it took: an order it cancelled lost
    // its whole open rest to this cancel, one already gone lost nothing to it. The order's
    // record tells the rest's size and how the order ended.
    if (!self) {
        // Ended meanwhile: the answer as the venue gave it, unread.
        auto unread = std::make_shared<StockOrder>();
        unread->id = orderId;
        unread->status = StockOrderStatus::Cancelled;
        unread->remaining = Decimal();
        if (!took)
            unread->closed = Decimal();
        co_return unread;
    }
    const CancelSaid said = took ? CancelSaid::TookTheRest : CancelSaid::AlreadyGone;
    QCoro::Task<StockOrderPtr> answering = cancelAnswerAsync(orderId, said, std::nullopt, cancel);
    StockOrderPtr order = co_await std::move(answering);
    if (order)
        co_return order;
    // Said to be gone, yet its record still works: the cancel did not take.
    if (self)
        logger().warn(u"ORDER Polymarket cancel of {Order} refused: {Reason}, yet the order "
                      u"still works",
                      orderId, reason);
    co_return refused(u"CANCEL"_qs);
}

} // namespace vexlane
