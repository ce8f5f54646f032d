/*
 * Ties the parts of a Polymarket betting adapter together: the venue state in m_venue goes to the
 * parts that talk to the venue, and hooks carry what one part learns to another or out as a Qt
 * signal. Credentials come first and make the clients, then login settles the wallet and account
 * kind that placing an order reads. Socket messages run from m_live into m_books or m_orders,
 * while tick changes and a lost market socket reach the order terms kept in m_caches. Longer
 * coroutines take a life mark before they wait and test it afterwards, because the adapter may end
 * in between.
 */
#include "polymarket/stock/PolymarketStock.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <string_view>

#include <QMetaMethod>
#include <QNetworkAccessManager>

#include "base/Error.h"
#include "base/OrderedMap.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "base/async/PeriodicTicker.h"
#include "base/format/DateTimeFormat.h"
#include "base/format/Format.h"
#include "eth/EthCrypto.h"
#include "net/MaskedError.h"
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
#include "polymarket/stock/PolyFills.h"
#include "polymarket/stock/PolyLiveChannels.h"
#include "polymarket/stock/PolyLiveMap.h"
#include "polymarket/stock/PolyMarketBooks.h"
#include "polymarket/stock/PolyMarketMap.h"
#include "polymarket/stock/PolyMarketOpening.h"
#include "polymarket/stock/PolyOdds.h"
#include "polymarket/stock/PolyOrderMap.h"
#include "polymarket/stock/PolyOwnOrders.h"
#include "polymarket/stock/PolyPositionFold.h"
#include "polymarket/stock/PolyRedeem.h"
#include "polymarket/stock/PolyTermsWarm.h"
#include "polymarket/stock/PolymarketAccountReads.h"
#include "polymarket/stock/PolymarketOrderReads.h"
#include "polymarket/stock/PolymarketPositionReads.h"
#include "polymarket/stock/PolymarketTradedReads.h"

namespace vexlane {

// The mappings of the venue's vocabulary this source uses.
using PolyLiveMap::parseGameTime;
using PolyLiveMap::splitScore;
using PolyMarketMap::areRunners;
using PolyMarketMap::buildOutcomes;
using PolyMarketMap::complement;
using PolyMarketMap::isConditionId;
using PolyMarketMap::orDash;
using PolyMarketMap::orderRunners;
using PolyMarketMap::runnerTokens;
using PolyMarketMap::tickLadder;
using PolyMarketMap::titleOf;
using PolyMarketMap::toStockMarket;
using PolyMarketMap::yesPrice;
using PolyOrderMap::baseUnitsToShares;
using PolyOrderMap::explain;
using PolyOrderMap::isAlreadyGone;
using PolyOrderMap::kindOf;
using PolyOrderMap::mapOrderStatus;
using PolyOrderMap::onTick;
using PolyOrderMap::reject;

namespace {

// Blank text counts as absent, but text that passes is returned untrimmed: " abc " keeps its
// spaces. A caller that wants them gone trims first, as setRelayerKey does.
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
    // The reasons are told apart by their wording, this one by the whole text and the next two by
    // how they start. A change of wording in the client would turn a time-out into a refusal of
    // the key.
    if (reason == u"Request timed out")
        throw TimeoutException(u"Polymarket login got no answer: "_qs + reason);
    // "HTTP 503" ends here as a request failure that may pass, while "HTTP 401" matches neither
    // prefix and falls through to the refusal below.
    if (reason.startsWith(u"Network error:") || reason.startsWith(u"HTTP 5"))
        throw HttpRequestException(u"Polymarket login failed: "_qs + reason);
    throw InvalidOperationException(u"Polymarket login failed: "_qs + reason);
}

/// An order's id: "0x" and the 64 hex digits of its hash.
constexpr qsizetype kOrderIdChars = 66;

const QString kNoOrderId =
    QStringLiteral("The venue's answer named no order. Check the open orders before placing "
                   "it again.");

// The four statuses a placement answer carries (live, matched, delayed, unmatched); each
// names an order that the venue took.
bool isPlacementStatus(const std::optional<QString>& status)
{
    // An absent status is no placement status either. placeOrderAsync then answers with an unknown
    // error rather than treating the order as placed.
    if (!status)
        return false;
    const QString s = status->toLower();
    return s == u"live" || s == u"matched" || s == u"delayed" || s == u"unmatched";
}

// Used by placeOrderAsync when the options hold no builder code. The 64 hex digits make 32 bytes.
QString zeroBuilderCode()
{
    return QStringLiteral("0x") + QString(64, u'0');
}

QString textOrEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// Unlike nonEmpty this does not trim, so text made of spaces alone is kept. An empty score, period
// or elapsed time thus reaches a game update as absent.
std::optional<QString> nonEmptyText(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// ---- frame ----

PolymarketStock::PolymarketStock(PolymarketStockOptions options, QObject* parent)
    : BetStock(u"PolymarketStock"_qs, parent), m_options(std::move(options)),
      m_venue(m_options.clock ? *m_options.clock : Clock::system(), logger(), life().mark())
{
    // m_live is made first, though its hooks call m_books and m_orders, which are still null at
    // this point. The hooks capture this and look the members up when they run, so no message may
    // be delivered before the constructor has finished.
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
                    // The hook itself cannot be awaited, so the reconcile is started detached,
                    // with a name and the logger to report under.
                    detach(m_orders->reconcileOwnStateAsync(), u"Polymarket own-state reconcile"_qs,
                           logger());
                },
            .sportsGame = [this](const PolySportsMessage& message) { onSportsGame(message); },
            .logRaw = [this] { return logRaw(); },
        });
    // The caches must know whether a market's tick changes are being heard before they trust kept
    // terms. They ask through this hook because m_books, which knows the followed markets, is made
    // further down.
    m_caches = std::make_unique<PolyCaches>(
        m_venue, PolyCaches::Hooks{.followsTicks = [this](const QString& conditionId) {
            return followsTicks(conditionId);
        }});
    // m_caches has to exist before this line, since it is dereferenced here. The catalogue in turn
    // needs both m_caches and m_opening, so the order of these constructions cannot be changed
    // freely.
    m_opening = std::make_unique<PolyMarketOpening>(m_venue, *m_caches);
    m_catalogue =
        std::make_unique<PolyCatalogue>(m_venue, *m_caches, *m_opening, m_options.timeZone);
    m_orders = std::make_unique<PolyOwnOrders>(
        m_venue, *m_caches,
        PolyOwnOrders::Hooks{
            .orderUpdated = [this](const StockOrderUpdate& update) { Q_EMIT orderUpdated(update); },
            .legsAsync =
                [this](QString conditionId, CancellationToken cancel) {
                    return m_opening->legsAsync(std::move(conditionId), std::move(cancel));
                },
            .warmTermsAsync =
                [this](QStringList conditionIds, CancellationToken cancel) {
                    return warmTermsBounded(*m_caches, std::move(conditionIds), std::move(cancel));
                },
            .openOrdersAsync = [this] { return getOpenOrdersAsync({}); },
        });
    m_books = std::make_unique<PolyMarketBooks>(
        logger(), life().mark(),
        PolyMarketBooks::Hooks{
            .listened =
                [this] {
                    // QObject::isSignalConnected is a protected member, so m_books cannot ask it
                    // from outside and gets the answer through this hook.
                    return isSignalConnected(
                        QMetaMethod::fromSignal(&PolymarketStock::priceUpdated));
                },
            .priceUpdated = [this](const StockPriceUpdate& update) { Q_EMIT priceUpdated(update); },
            .tickChanged =
                [this](const QString& conditionId, const std::optional<Decimal>& tick) {
                    // Kept order terms carry the tick. Without this step placeOrderAsync, which
                    // does not read a followed market again, would go on pricing orders on the old
                    // tick.
                    m_caches->changeTick(conditionId, tick);
                },
            .resolved =
                [this](const QString& conditionId) { m_caches->forgetOrderTerms(conditionId); },
        });
    m_balances = std::make_unique<PolyBalances>(
        m_venue, PolyBalances::Hooks{.updated = [this](const QList<StockBalance>& balances) {
            Q_EMIT balancesUpdated(balances);
        }});
    // The account is fetched when a redeem asks for it and not handed over here, because login
    // sets it long after this object is made.
    m_redeem = std::make_unique<PolyRedeem>(
        m_venue, PolyRedeem::Hooks{
                     .account = [this] { return account(); },
                     .pushBalances = [this] { return m_balances->pushAsync(u"redeem"_qs, true); },
                 });
}

// dispose() may already have been called by the owner, so the parts it stops must bear being
// stopped a second time.
PolymarketStock::~PolymarketStock()
{
    dispose();
}

void PolymarketStock::applyCredentials(const QString& mode, const QString& key,
                                       const QString& wallet)
{
    // A blank key or wallet becomes nullopt, which loginAsync relies on: no key ends the login
    // with false, and no wallet makes it look one up from the signer, or throw in session mode.
    m_venue.signerKey = nonEmpty(key);
    m_venue.wallet = nonEmpty(wallet);
    m_venue.sessionMode = equalsIgnoreCase(mode, u"session");
    m_venue.network = sandbox() ? &PolyNetwork::testnet() : &PolyNetwork::mainnet();
    // Comes last: the signer, wallet, mode and network are in place before the clients are made.
    // None of them is passed as an argument here, so a later change of credentials has to go
    // through this method again.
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
    // The key is trimmed before nonEmpty, which would otherwise keep the spaces around it. Null or
    // blank text clears a key set earlier.
    m_venue.relayerKey = key ? nonEmpty(key->trimmed()) : std::nullopt;
}

void PolymarketStock::dispose()
{
    m_balances->stop();
    m_live->dispose();
    if (m_orders)
        m_orders->stop();
}

void PolymarketStock::endCalls()
{
    m_venue.closeClients();
}

bool PolymarketStock::hasSession() const
{
    return m_venue.hasSession();
}

// ---- caches (PolyCaches) ----

std::optional<PolymarketLegs> PolymarketStock::knownLegs(const QString& conditionId) const
{
    return m_caches->knownLegs(conditionId);
}

// Both conditions are needed. A followed market whose socket is down may change its tick unheard,
// and a socket that is up says nothing about a market nobody follows; in either case kept terms
// could be stale.
bool PolymarketStock::followsTicks(const QString& conditionId) const
{
    return m_live->marketUp() && m_books->follows(conditionId);
}

// ---- market books (PolyMarketBooks) ----

void PolymarketStock::onBook(const PolyBookMessage& message)
{
    // Enters the same code as the live channel's book hook, which calls m_books directly and does
    // not pass through here.
    m_books->onBook(message);
}

void PolymarketStock::onPriceChange(const PolyPriceChangeMessage& message)
{
    m_books->onPriceChange(message);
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

void PolymarketStock::onSportsGame(const PolySportsMessage& message)
{
    // The message's own id wins when it is not empty, and the id from the metadata is the
    // fallback. With neither, the message is dropped, since no listener could tell which game it
    // belongs to.
    const QString gameId = message.gameId && !message.gameId->isEmpty()
                               ? *message.gameId
                               : textOrEmpty(message.metadataGameId);
    if (gameId.isEmpty())
        return;
    const auto [home, away] = splitScore(message.score);
    const std::optional<QString> sport =
        message.eventState ? message.eventState->type : std::optional<QString>();
    // Keeps three states apart for the log: an absent flag prints as empty text and not as
    // "False". The update further down cannot do so and reads an absent flag as false.
    const auto flag = [](const std::optional<bool>& value) {
        return value ? (*value ? u"True"_qs : u"False"_qs) : QString();
    };
    logger().debug(u"ACT Game {Game} {Home} {Score} {Away} period={Period} elapsed={Elapsed} "
                   u"live={Live} ended={Ended} sport={Sport}",
                   gameId, textOrEmpty(message.homeTeam), textOrEmpty(message.score),
                   textOrEmpty(message.awayTeam), textOrEmpty(message.period),
                   textOrEmpty(message.elapsed), flag(message.live), flag(message.ended),
                   textOrEmpty(sport));
    // The check stands after the log line on purpose of order: the game is logged even when nobody
    // listens, while the work of filling an update is spared.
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
    // A message without these flags gives a game that is neither live nor finished.
    update.isLive = message.live.value_or(false);
    update.isFinished = message.ended.value_or(false);
    update.homeScore = home;
    update.awayScore = away;
    // The finish time is taken from finishedAt when present, otherwise from finishedTimestamp, and
    // it stays absent if both are.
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
    // Connects on the first subscription only; Qt would otherwise hold a second connection and
    // call the slot twice for one order update. The test has to run before subscribeAsync, which
    // is what changes the subscribed state.
    if (!m_balances->isSubscribed())
        connect(this, &PolymarketStock::orderUpdated, this, &PolymarketStock::onOwnOrderForBalance);
    return m_balances->subscribeAsync();
}

void PolymarketStock::onOwnOrderForBalance(const StockOrderUpdate& update)
{
    // Own orders tie up, spend or free funds, so an update of one asks for fresh balances. The
    // text names the order and its status as the reason for the push.
    m_balances->requestPush(u"order "_qs + update.id + u' ' + enumName(update.status));
}

QCoro::Task<StockRedeem> PolymarketStock::redeemAsync(QString marketId, CancellationToken cancel)
{
    return m_redeem->redeemAsync(std::move(marketId), std::move(cancel));
}

// The hooks wire the market channel alone to this method, so the state of the user and sports
// channels does not move the adapter's link.
void PolymarketStock::onSocketStatus(FastWebStatus status, const QString& channel)
{
    // Tick changes may pass unseen until the channel is up again: the kept order terms go.
    if (status != FastWebStatus::Connected)
        m_caches->forgetAllOrderTerms();
    // Down is the starting value, so a status other than Connecting or Connected counts as down.
    StockLink mapped = StockLink::Down;
    if (status == FastWebStatus::Connecting)
        mapped = StockLink::Connecting;
    else if (status == FastWebStatus::Connected)
        mapped = StockLink::Up;
    // Logged before setLink, because link() must still give the old state for the "From" part of
    // the line.
    logger().info(u"LINK {Stock} {Channel} socket {Status}: {From} -> {To}", u"Polymarket"_qs,
                  channel, toString(status), enumName(link()), enumName(mapped));
    setLink(mapped);
}

// ---- market opening (PolyMarketOpening) ----

QCoro::Task<StockMarketPtr> PolymarketStock::getMarketAsync(QString marketId,
                                                            CancellationToken cancel)
{
    return m_opening->getMarketAsync(std::move(marketId), std::move(cancel));
}

QCoro::Task<std::shared_ptr<const StockLadder>>
PolymarketStock::getLadderAsync(QString marketId, CancellationToken cancel)
{
    return m_opening->getLadderAsync(std::move(marketId), std::move(cancel));
}

QCoro::Task<QList<StockTradedLevel>> PolymarketStock::getTradedAsync(QString marketId,
                                                                     CancellationToken cancel)
{
    // A condition id names one market, and its levels are returned as they come, for all of its
    // outcomes. Any other id is taken as an event's and is spread over the markets of its runners
    // below.
    if (isConditionId(marketId)) {
        QList<StockTradedLevel> levels =
            co_await PolymarketTradedReads::conditionAsync(m_venue, marketId, cancel);
        co_return levels;
    }
    const StockLife::Mark alive = life().mark();
    const std::optional<QList<PolyMarketMap::EventRunner>> list =
        co_await m_opening->loadEventRunnersAsync(marketId, cancel);
    // The adapter may have ended while the runners were being loaded; the loop below uses m_venue
    // and must not start then.
    alive.check();
    QList<StockTradedLevel> out;
    if (!list)
        co_return out;
    // The markets are read one after another, so an event with ten runners costs ten reads in
    // sequence. An event whose runners could not be found gives an empty list and no error.
    for (const PolyMarketMap::EventRunner& r : *list) {
        const QList<StockTradedLevel> levels =
            co_await PolymarketTradedReads::conditionAsync(m_venue, r.conditionId, cancel);
        // A runner of an event stands for the "yes" token of its own market. Levels of the
        // market's other token are dropped, as their id would match no runner in the event's list.
        for (const StockTradedLevel& level : levels) {
            if (level.runnerId == r.yesTokenId)
                out.append(level);
        }
    }
    co_return out;
}

QCoro::Task<void> PolymarketStock::subscribeMarketsAsync(QStringList marketIds,
                                                         CancellationToken cancel)
{
    const StockLife::Mark alive = life().mark();
    // Collects condition ids without duplicates, in the order they were asked for. Asking for
    // market A and an event that holds A and B gives A, B, so A is not read or subscribed twice.
    QStringList resolved;
    for (const QString& id : marketIds) {
        if (isConditionId(id)) {
            if (!resolved.contains(id))
                resolved.append(id);
            continue;
        }
        const std::optional<QList<PolyMarketMap::EventRunner>> list =
            co_await m_opening->loadEventRunnersAsync(id, cancel);
        // Ends quietly instead of raising an error. The same test follows the later waits, because
        // m_books, m_caches and m_live must not be touched once the adapter has ended.
        if (!alive.alive())
            co_return;
        const QList<PolyMarketMap::EventRunner> runners =
            list.value_or(QList<PolyMarketMap::EventRunner>());
        for (const PolyMarketMap::EventRunner& r : runners) {
            if (!resolved.contains(r.conditionId))
                resolved.append(r.conditionId);
        }
    }
    co_await m_caches->warmTermsAsync(resolved, cancel);
    if (!alive.alive())
        co_return;
    qsizetype newConditions = 0;
    QStringList newTokens;
    QStringList alreadyOn;
    for (const QString& conditionId : resolved) {
        // A market already followed is neither read nor subscribed again. It is noted so that its
        // snapshot can be sent at the end, since this call brings no new subscription for it.
        if (m_books->follows(conditionId)) {
            alreadyOn.append(conditionId);
            continue;
        }
        const ApiResponse<ClobMarket> book =
            co_await m_venue.clob->fetchMarketAsync(conditionId, cancel);
        if (!alive.alive())
            co_return;
        // A market that cannot be read, or has no tokens, is skipped so that the others still get
        // subscribed. It is not followed, so a later call can try it again.
        if (!book.isSuccess || !book.data || !book.data->tokens)
            continue;
        m_caches->remember(conditionId, *book.data->tokens);
        QStringList ids;
        const QList<ClobToken> tokens = runnerTokens(*book.data->tokens);
        for (const ClobToken& token : tokens) {
            if (token.tokenId && !token.tokenId->isEmpty())
                ids.append(*token.tokenId);
        }
        // The book decides again after the wait for the read, during which another call may have
        // dealt with the same market. If it declines, no tokens are added to the channel and no
        // terms are kept.
        if (!m_books->follow(conditionId, ids))
            continue;
        // Terms are kept once the market is followed, so that followsTicks can vouch for them.
        // placeOrderAsync can then skip its own read of the market.
        m_caches->keepOrderTerms(conditionId, *book.data);
        ++newConditions;
        newTokens.append(ids);
    }
    logger().debug(u"ACT Subscribe markets={Markets} resolved={Resolved} newConditions={New} "
                   u"newTokens={Tokens} alreadyOn={Already}",
                   marketIds.join(u','), resolved.size(), newConditions, newTokens.size(),
                   alreadyOn.size());
    // The tokens go to the socket in one call after the loop. By then m_books follows their
    // markets, so the first book message finds a place to land.
    if (!newTokens.isEmpty())
        m_live->market().marketSocket().addAssets(newTokens);
    // The user channel's subscription runs reconcileOwnStateAsync.
    if (m_venue.clob && m_venue.clob->credentials())
        m_live->user();
    for (const QString& conditionId : alreadyOn) {
        m_books->emitSnapshot(conditionId);
        // A handler may have ended the adapter: the other books are gone with it.
        if (!alive.alive())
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
    // Having no key is an expected state and gives false. Failures further on are thrown, so a
    // caller has to handle both.
    if (!m_venue.signerKey || !m_venue.clob) {
        logger().warn(u"Polymarket login: no private key");
        co_return false;
    }
    // The wallet look-up below starts from the signer's address, and a session login returns
    // before it. The wallet must therefore come with the credentials.
    if (m_venue.sessionMode && !m_venue.wallet)
        throw InvalidOperationException(
            u"A Polymarket session key needs the deposit wallet it was authorized for."_qs);
    logger().info(u"Polymarket login: funder={Funder} session={Session}", orDash(m_venue.wallet),
                  m_venue.sessionMode);
    const StockLife::Mark alive = life().mark();
    // The key and chain id are copied before the wait, so the request does not depend on m_venue
    // staying unchanged while it runs.
    const QString signerKey = *m_venue.signerKey;
    const quint64 chainId = quint64(m_venue.network->chainId);
    const std::optional<QString> failure =
        co_await m_venue.clob->authenticateAsync(signerKey, chainId, cancel);
    // Tested before the failure is looked at, so that an adapter ended in the meantime is not
    // reported as a refused login.
    alive.check();
    if (failure)
        throwPolymarketLoginFailure(*failure);
    const QString signer = m_venue.clob->signerAddress().value_or(QString());
    if (m_venue.sessionMode) {
        // placeOrderAsync passes this signer along with the order in session mode. The account
        // kind is set to 3 without asking the venue, the same kind the ordinary login demands at
        // its end.
        m_venue.sessionSigner = signer;
        m_venue.accountKind = 3;
        setAccount(StockAccount{*m_venue.wallet, kindOf(3)});
        logger().info(u"Polymarket logged in with a session key: signer={Signer} wallet={Wallet}",
                      signer, *m_venue.wallet);
        co_return true;
    }
    // Read even when a wallet was given, because accountTypeAsync below needs the signer's deposit
    // wallet besides the wallet in use.
    const QString deposit =
        co_await PolymarketAccountReads::depositWalletAsync(m_venue, signer, cancel);
    alive.check();
    const std::optional<QString> profileWallet =
        co_await PolymarketAccountReads::accountWalletAsync(m_venue, signer, cancel);
    alive.check();
    // A wallet from the credentials wins, then the one on the signer's profile, then the deposit
    // wallet. After this line m_venue.wallet is set, which the dereferences below rely on.
    if (!m_venue.wallet)
        m_venue.wallet = profileWallet ? *profileWallet : deposit;
    const QString wallet = *m_venue.wallet;
    const qint32 kind =
        co_await PolymarketAccountReads::accountTypeAsync(m_venue, wallet, deposit, cancel);
    alive.check();
    m_venue.accountKind = kind;
    setAccount(StockAccount{*m_venue.wallet, kindOf(kind)});
    logger().info(u"Polymarket logged in: signer={Signer} wallet={Wallet} kind={Kind}", signer,
                  *m_venue.wallet, kindOf(kind));
    // Thrown after the wallet, kind and account have been set and logged, so the account stays
    // known to the adapter even though this login ends in an exception.
    if (kind != 3)
        throw InvalidOperationException(
            u"This is an older Polymarket account ("_qs + kindOf(kind) +
            u"). Polymarket only accepts orders from deposit wallets, which accounts created "
            u"on or after 4 May 2026 use. Log in with such an account to trade here."_qs);
    co_return true;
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

// ---- positions (PolymarketPositionReads) ----

QCoro::Task<QList<StockPositionPtr>> PolymarketStock::getPositionsAsync(CancellationToken cancel)
{
    return PolymarketPositionReads::positionsAsync(m_venue, std::move(cancel));
}

// ---- order reads (PolymarketOrderReads) ----

QCoro::Task<StockOrderPtr> PolymarketStock::getOrderAsync(QString orderId, CancellationToken cancel)
{
    return PolymarketOrderReads::orderAsync(m_venue, *m_opening, std::move(orderId),
                                            std::move(cancel));
}

QCoro::Task<QList<StockOrderPtr>> PolymarketStock::getOpenOrdersAsync(CancellationToken cancel)
{
    return PolymarketOrderReads::openOrdersAsync(m_venue, *m_opening, std::move(cancel));
}

// Restates a stake for other odds while the share count, stake times odds, stays the same. A stake
// of 10 at odds 2 is 20 shares, and at order odds of 2.5 those 20 shares are a stake of 8. Odds of
// 1 or less are no valid odds and leave the size as it is, which also keeps the division away from
// zero.
Decimal PolymarketStock::orderTermsOf(const Decimal& size, const Decimal& price,
                                      const Decimal& orderPrice) const
{
    if (price <= Decimal(1) || orderPrice <= Decimal(1) || price == orderPrice)
        return size;
    return size * price / orderPrice;
}

// Tells whether a listed order can be the one sent, by price and size alone; market, runner and
// side are not compared here. The price must pass first, because the size check reckons with the
// listed probability.
bool PolymarketStock::sameTerms(const StockOrderRequest& sent, const Decimal& price,
                                const Decimal& size) const
{
    if (sent.price <= Decimal(1) || price <= Decimal(1) || sent.size <= Decimal(0))
        return false;
    // The venue takes a probability on the market's tick (a lay may buy the other outcome
    // at the complement, the same grid) and lists it back as odds to 6 places: the listed
    // probability, back on its tick, is the sent one rounded to some tick of the venue.
    const Decimal asked = Decimal(1) / sent.price;
    const Decimal listed = PolyOdds::probabilityOf(price)->value; // price is above 1
    bool onGrid = false;
    // The market's tick is not known here, so all four are tried and one fit is enough. Sent odds
    // of 3 ask for 0.3333: a listed 0.33 is on the 0.01 tick and 0.0033 away, which doubled is
    // below 0.01, so it fits. A listed 0.34 is 0.0067 away, which doubled is too much.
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
    // Two share counts are accepted. For a stake of 10 at odds 3, listed at 0.33, the first is 10
    // / 0.33 cut to 30.30 shares, worth 9.999, and the second is 30 shares, worth 9.90. A listed
    // size within a cent of either value matches.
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
    // Calling without a session is an error of the caller and throws. From here on, problems with
    // the order itself come back as a rejected order with a code.
    if (!hasSession())
        throw InvalidOperationException(u"Polymarket order needs a signer key (apiKey slot) and "
                                        u"an authenticated session."_qs);
    if (request.price <= Decimal(1) || request.size <= Decimal(0))
        co_return reject(u"BAD_ORDER"_qs, u"Price (decimal odds) must be > 1 and size > 0."_qs);
    const StockLife::Mark alive = life().mark();
    QString conditionId = request.marketId;
    // The request may name an event instead of a market. The runner then decides which of the
    // event's markets the order goes to, and the rest of the method works with that condition id.
    if (!isConditionId(conditionId)) {
        const std::optional<QString> found = co_await m_opening->resolveRunnerMarketAsync(
            request.marketId, request.runnerId, cancel);
        if (!found)
            co_return reject(u"MARKET"_qs, u"That runner does not belong to this event."_qs);
        conditionId = *found;
    }
    // A market the channel follows was read before and its tick changes came since: the
    // click goes straight to the order. Any other is read first.
    std::optional<ClobMarket> known = m_caches->followedOrderTerms(conditionId);
    if (!known) {
        ApiResponse<ClobMarket> read = co_await m_venue.clob->fetchMarketAsync(conditionId, cancel);
        alive.check();
        // Prices are probabilities between 0 and 1, so a tick outside that open range cannot form
        // a price grid, and the answer is treated like a market that was not found.
        if (!read.isSuccess || !read.data || !read.data->minimumTickSize ||
            *read.data->minimumTickSize <= Decimal(0) || *read.data->minimumTickSize >= Decimal(1))
            co_return reject(u"MARKET"_qs, u"Market not found or has no tick size."_qs);
        known = std::move(read.data);
        m_caches->keepOrderTerms(conditionId, *known);
    }
    // Refers to the local copy in known, not to the cache. It stays valid across the waits below,
    // even if a tick change or a lost socket drops the cached terms meanwhile.
    const ClobMarket& market = *known;
    const QList<ClobToken> tokens = market.tokens.value_or(QList<ClobToken>());
    const Decimal tick = *market.minimumTickSize;

    PolyTickConfig config;
    // A tick without an order configuration is turned into a rejected order here and does not
    // leave the method as an exception.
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
    // Odds very close to 1, or very long ones, can land on 1 or 0 once put on the tick, where no
    // order is possible. This must be tested before the stake is divided by p.
    if (p <= Decimal(0) || p >= Decimal(1))
        co_return reject(u"BAD_ORDER"_qs, u"Odds of "_qs + request.price.toString() +
                                              u" fall outside this market's prices (tick "_qs +
                                              tick.normalized().toString() + u")."_qs);
    // At odds 2.5 the probability is 0.4, and a stake of 10 buys 25 shares. A stake so large that
    // the arithmetic fails is rejected with its own message.
    Decimal shares;
    try {
        shares = PolyOrderMath::sharesFor(request.size, p, config);
    } catch (const ArithmeticException&) {
        co_return reject(u"BAD_ORDER"_qs, u"The stake is too large."_qs);
    }
    // The minimum is counted in shares, not in stake: a stake of 1 at 0.4 buys 2.5 shares and
    // fails a minimum of 5. A market that states no minimum skips the test.
    if (market.minimumOrderSize && shares < *market.minimumOrderSize)
        co_return reject(u"MIN_ORDER"_qs, u"Stake buys "_qs + formatDecimal(shares, u"0.##") +
                                              u" shares, below the market minimum of "_qs +
                                              formatDecimal(*market.minimumOrderSize, u"0.######") +
                                              u'.');
    m_caches->remember(conditionId, tokens);
    // Maker and signature type belong together: with a wallet the order is made for it under the
    // account's kind, and without one the signer makes it for itself under type 0. Changing one
    // alone would describe a different account.
    const QString maker =
        m_venue.wallet ? *m_venue.wallet : m_venue.clob->signerAddress().value_or(QString());
    const qint32 signatureType = m_venue.wallet ? m_venue.accountKind : 0;
    QString tokenId = request.runnerId;
    StockSide side = request.side;
    // A lay sells shares of the runner's token if enough are held, and otherwise buys the opposite
    // outcome. The balance decides, so it is read for every lay before the order is built.
    if (!buy) {
        const std::optional<Decimal> balance =
            co_await m_venue.clob->fetchConditionalBalanceAsync(tokenId, signatureType, cancel);
        alive.check();
        // A balance that could not be read counts as no shares held, which leads to buying the
        // other outcome.
        const Decimal held = balance.value_or(Decimal());
        // The order is never split. With 10 shares held and 25 needed, all 25 are bought on the
        // other side and the 10 stay untouched.
        if (held >= shares) {
            co_await m_venue.clob->refreshConditionalAllowanceAsync(tokenId, signatureType, cancel);
            alive.check();
        } else {
            const std::optional<QString> other = complement(tokens, tokenId);
            if (!other)
                co_return reject(u"NO_SHARES"_qs,
                                 u"A lay sells shares of this outcome and only "_qs +
                                     formatDecimal(held, u"0.##") +
                                     u" are free. This market has no opposite outcome to buy "
                                     u"instead."_qs);
            // The share count stays and the price is mirrored. Laying 10 at odds 2.5 is 25 shares
            // at 0.4; bought on the other side at 0.6 they cost 15, which is also the lay's
            // liability of 10 x 1.5.
            p = onTick(Decimal(1) - p, tick);
            logger().info(u"Polymarket lay {Shares} of {Token}: {Held} shares held, buying "
                          u"{Other} at {Prob} instead",
                          shares, tokenId, held, *other, p);
            // From here on tokenId, buy, side and p describe the order that is really sent, no
            // longer the request. The reading of the answer below depends on all four having been
            // changed together.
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
    // The key and the network are copied for the call, which waits for an answer while m_venue
    // could be given other credentials.
    const QString signerKey = *m_venue.signerKey;
    const PolyNetwork network = *m_venue.network;
    // Good till cancelled: what is not matched at once stays on the book, which is why the answer
    // below can have a remaining size.
    const QString orderType = u"GTC"_qs;
    const ApiResponse<PolyPlaceOrderResponse> placed = co_await m_venue.clob->placeOrderAsync(
        signerKey, maker, tokenId, buy, shares, p, tick, negRisk, signatureType, network, builder,
        orderType, sessionSigner, cancel, request.beforeSend);
    alive.check();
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
    // A refusal can arrive inside an answer that succeeded as a call, and it then often has no
    // error code of its own, so "REFUSED" fills in.
    if (answer.success == false)
        co_return explain(placed.errorCode ? placed.errorCode : u"REFUSED"_qs,
                          MaskedError::shown(answer.errorMsg), m_options.webSite);
    if (!answer.orderId || answer.orderId->isEmpty())
        co_return reject(StockOrder::kUnknownError, kNoOrderId);
    // A status outside the venue's four says nothing sure about the order: it may rest, be
    // filled or be gone. The caller reads the open orders back instead of showing a guess.
    // The venue's texts are cut (the id to an order hash's length) and masked before they
    // reach the order's error, its toast and the log.
    if (!isPlacementStatus(answer.status)) {
        const QString told = u"The venue answered order "_qs + answer.orderId->left(kOrderIdChars) +
                             (answer.status ? u" with the status \""_qs + *answer.status +
                                                  u"\", which this program does not know."_qs
                                            : u" without a status."_qs);
        co_return reject(StockOrder::kUnknownError, MaskedError::shown(told));
    }

    const QString title = titleOf(tokens, tokenId).value_or(QString());
    // Starts as the order was sent. If the market's legs are known, onRunner restates token,
    // title, side and probability, so that a lay carried out by buying the opposite outcome can be
    // shown on a runner's terms.
    PolymarketOnRunner shown{tokenId, title, side, p};
    if (const std::optional<PolymarketLegs> legs = m_caches->knownLegs(conditionId))
        shown = legs->onRunner(tokenId, title, side, p);
    // The answer's amounts are named from the maker's view: a buy takes shares and a sell gives
    // them. Picking the other field would read the money side as shares.
    const Decimal filled = baseUnitsToShares(buy ? answer.takingAmount : answer.makingAmount);
    // Matched and size are both worked out from shares at the same shown probability, so their
    // difference below is a true remainder in the same unit.
    const Decimal matched = PolyFills::stake(filled, shown.probability);
    const Decimal size = PolyFills::stake(shares, shown.probability);
    auto order = std::make_shared<StockOrder>();
    order->id = answer.orderId.value_or(QString());
    order->marketId = conditionId;
    order->runnerId = shown.runnerId;
    order->runnerTitle = shown.title;
    order->side = shown.side;
    // The price comes from the probability after rounding to the tick, so it can differ from the
    // odds requested. Those are used only if the probability gives no odds.
    order->price = PolyOdds::of(shown.probability).value_or(request.price);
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
    const StockLife::Mark alive = life().mark();
    const ApiResponse<PolyCancelResponse> r =
        co_await m_venue.clob->cancelOrderAsync(orderId, cancel);
    // A successful call is not enough: the order's own id must be in the cancelled list. An answer
    // that leaves the order out counts as not taken.
    const bool took =
        r.isSuccess && r.data && r.data->canceled && r.data->canceled->contains(orderId);
    // The lambda below captures this by reference and reads it when called, so the texts assigned
    // further down are the ones a refusal carries.
    QString reason = u"Cancel refused."_qs;
    // The cancel did not take: the order may still work.
    const auto refused = [&](const QString& code) {
        StockOrderPtr failed = reject(code, reason);
        // A rejected order has no id from the venue, so the one asked for is put in for the caller
        // to match.
        failed->id = orderId;
        return failed;
    };
    if (!took) {
        // The venue's reason for this very order is preferred over the error of the call as a
        // whole. With neither, the default text above stays.
        const QString* listed =
            r.data && r.data->notCanceled ? r.data->notCanceled->find(orderId) : nullptr;
        if (listed)
            reason = MaskedError::shown(*listed);
        else if (r.error)
            reason = *r.error;
        // A lost answer says nothing of the order, whatever text or code came with it: the
        // venue may have cancelled it, and "UNKNOWN" has the caller read it back.
        if (r.answerLost)
            co_return refused(StockOrder::kUnknownError);
        // Being gone already is no failure of the cancel. The method goes on to read the order's
        // record, which tells how it ended; other reasons are answered as refusals at once.
        if (!isAlreadyGone(reason))
            co_return refused(r.errorCode.value_or(u"CANCEL"_qs));
    }
    // The venue names the order, never how much of it it took: an order it cancelled lost
    // its whole open rest to this cancel, one already gone lost nothing to it. The order's
    // record tells the rest's size and how the order ended.
    if (!alive.alive()) {
        // Ended meanwhile: the answer as the venue gave it, unread.
        auto unread = std::make_shared<StockOrder>();
        unread->id = orderId;
        unread->status = StockOrderStatus::Cancelled;
        unread->remaining = Decimal();
        // An order that was already gone lost nothing to this cancel, so zero is certain. After a
        // cancel that took, the size lost is unknown here and closed is left unset.
        if (!took)
            unread->closed = Decimal();
        co_return unread;
    }
    // Both outcomes lead to the same read of the record. This value tells it whether the open rest
    // counts as closed by this cancel or had gone before it.
    const CancelSaid said = took ? CancelSaid::TookTheRest : CancelSaid::AlreadyGone;
    QCoro::Task<StockOrderPtr> answering = cancelAnswerAsync(orderId, said, std::nullopt, cancel);
    StockOrderPtr order = co_await std::move(answering);
    if (order)
        co_return order;
    // Said to be gone, yet its record still works: the cancel did not take.
    if (alive.alive())
        logger().warn(u"ORDER Polymarket cancel of {Order} refused: {Reason}, yet the order "
                      u"still works",
                      orderId, reason);
    // Also reached when the adapter ended during the read. The refusal is still answered then, and
    // only the log line is left out.
    co_return refused(u"CANCEL"_qs);
}

} // namespace vexlane
