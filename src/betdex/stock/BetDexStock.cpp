#include "betdex/stock/BetDexStock.h"

#include <QMetaMethod>
#include <QNetworkAccessManager>

#include "base/Error.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "base/format/DateTimeFormat.h"
#include "betdex/net/BetDexHosts.h"
#include "betdex/stock/BetDexBrowseReads.h"
#include "betdex/stock/BetDexItems_p.h"
#include "betdex/stock/BetDexMap.h"
#include "betdex/stock/BetDexMarketState.h"
#include "betdex/stock/BetDexOrderReads.h"
#include "betdex/stock/BetDexPositionReads.h"
#include "betdex/stock/BetDexSections.h"
#include "net/FastWebOptions.h"

namespace vexlane::betdex {

using namespace Qt::StringLiterals;

namespace {

const QString kStreamChannel = u"stream"_s;
const QString kStreamDidNotConnect = u"BetDEX stream did not connect."_s;

StockLink toLink(FastWebStatus status, bool subscribed)
{
    switch (status) {
    case FastWebStatus::Connecting:
        return StockLink::Connecting;
    case FastWebStatus::Connected:
        // Whoever reads the own orders again when the link comes back must read once the
        // venue has been asked to stream them, or what changed in between would be told by
        // neither.
        return subscribed ? StockLink::Up : StockLink::Connecting;
    default:
        return StockLink::Down;
    }
}

QString balancesText(const QList<StockBalance>& balances)
{
    QStringList parts;
    parts.reserve(balances.size());
    for (const StockBalance& b : balances)
        parts << b.currency + u' ' + b.available.toString() + u'/' + b.total.toString();
    return parts.join(u", "_s);
}

// A session answer that is no verdict on the credentials: the venue was not reached (name
// resolution, connection, TLS), or its answer was lost or unreadable (a time-out, a server
// error, a broken or empty answer).
bool unanswered(const ApiResponse<Session>& answer)
{
    return !answer.isSuccess &&
           (answer.answerLost || answer.error.value_or(QString()).startsWith(u"Network error: "));
}

} // namespace

BetDexStock::BetDexStock(BetDexStockOptions options, QObject* parent)
    : BetStock(u"BetDexStock"_s, parent), m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : &Clock::system())
{
}

BetDexStock::~BetDexStock()
{
    m_work.cancel();
    if (m_keeper)
        m_keeper->cancel();
    // The clients outlive nothing of this adapter: no handler of theirs may reach it while
    // they are torn down.
    if (m_stream)
        disconnect(m_stream.get(), nullptr, this, nullptr);
    if (m_rest)
        disconnect(m_rest.get(), nullptr, this, nullptr);
    // A stream client still routing a frame (a handler of it deleted this adapter) goes from
    // the event loop: its web socket is still inside its own signal, and freeing the client
    // here would free the web socket with it.
    if (m_stream && m_stream->isRouting()) {
        m_stream->dispose();
        m_stream.release()->deleteLater();
    }
}

// ---- credentials and wiring ------------------------------------------------------------

void BetDexStock::applyCredentials(const QString& appId, const QString& apiKey,
                                   const QString& walletId)
{
    if (m_rest)
        throw InvalidOperationException(u"Credentials are already set for this stock instance."_s);
    m_restBase = m_options.restBase.value_or(BetDexHosts::restBase(sandbox()));
    m_streamUri = m_options.streamUri.value_or(BetDexHosts::streamUri(sandbox()));

    const Logger log = logger();
    FastWebOptions socketOptions;
    socketOptions.uri = m_streamUri;
    socketOptions.keepAliveInterval = std::chrono::seconds(5);
    socketOptions.keepAliveTimeout = std::chrono::seconds(5);
    socketOptions.logger = std::make_shared<FastWebLogger>(
        u"[BetDex WS] "_s, [log](const QString& text) { log.info(u"{Message}", text); },
        [log](const QString& text) { log.error(u"{Message}", text); });
    socketOptions.clock = m_clock;
    socketOptions.sslConfiguration = m_options.streamTls;
    auto stream = std::make_unique<BetDexStreamClient>(socketOptions, log);

    auto http = std::make_unique<QNetworkAccessManager>();
    auto rest = std::make_unique<BetDexRestClient>(http.get(), m_restBase, log, *m_clock,
                                                   m_options.meter ? *m_options.meter
                                                                   : ApiMeter::instance());
    m_http = std::move(http);
    wire(std::move(rest), std::move(stream), appId, apiKey, walletId);
}

void BetDexStock::wire(std::unique_ptr<BetDexRestClient> rest,
                       std::unique_ptr<BetDexStreamClient> stream, QString appId, QString apiKey,
                       QString walletId)
{
    m_rest = std::move(rest);
    m_stream = std::move(stream);
    m_appId = std::move(appId);
    m_apiKey = std::move(apiKey);
    m_walletId = std::move(walletId);

    BetDexStreamClient* client = m_stream.get();
    connect(m_rest.get(), &BetDexRestClient::accessTokenChanged, client,
            [client](const QString& token) { client->setAccessToken(token); });
    connect(client, &BetDexStreamClient::statusChanged, this,
            [this](FastWebStatus status) { onSocketStatus(status, kStreamChannel); });
    connect(&client->streamSocket(), &BetDexStreamSocket::subscribed, this,
            [this] { onSubscribed(kStreamChannel); });
    connect(client, &BetDexStreamClient::marketPriceUpdated, this, &BetDexStock::onMarketPrice);
    connect(client, &BetDexStreamClient::marketStatusUpdated, this, &BetDexStock::onMarketStatus);
    connect(client, &BetDexStreamClient::walletUpdated, this, &BetDexStock::onWalletUpdate);
    connect(client, &BetDexStreamClient::orderUpdated, this, &BetDexStock::onOrderUpdate);
}

void BetDexStock::requireClients() const
{
    if (!m_rest || !m_stream)
        throw InvalidOperationException(u"Credentials are not set."_s);
}

bool BetDexStock::supports(StockCapability capability) const
{
    return capability == StockCapability::KeepInPlay ||
           capability == StockCapability::CancelUnmatched;
}

// ---- session -----------------------------------------------------------------------------

QCoro::Task<bool> BetDexStock::loginAsync(CancellationToken cancel)
{
    requireClients();
    const StockLife::Mark alive = life().mark();
    const CreateSessionRequest request{m_appId, m_walletId, m_apiKey};
    const ApiResponse<Session> answer = co_await m_rest->startSessionAsync(request, cancel);
    alive.check();
    // Only an answer of the venue is a refusal: the card tells the two apart.
    if (unanswered(answer))
        throw HttpRequestException(u"BetDEX login got no answer: "_s +
                                   answer.error.value_or(QString()));
    if (!answer.isSuccess || !answer.data || answer.data->accessToken.value_or(QString()).isEmpty())
        co_return false;

    m_account = StockAccount{m_walletId, u"Wallet"_s};
    if (m_keeper)
        m_keeper->cancel();
    m_keeper.emplace();
    detach(keepSessionAsync(m_keeper->token()), u"BetDEX session keeper"_s, logger());
    co_return true;
}

QCoro::Task<void> BetDexStock::keepSessionAsync(CancellationToken cancel)
{
    const StockLife::Mark alive = life().mark();
    // The logger is copied: the keeper may outlive nothing it uses, but it logs its end.
    const Logger log = logger();
    Clock& clock = *m_clock;
    BetDexRestClient* rest = m_rest.get();
    try {
        while (true) {
            if (!alive.alive() || !rest->renewAt())
                co_return;
            const qint64 waitMs = clock.utcNow().msecsTo(*rest->renewAt());
            if (waitMs > 0)
                co_await delay(waitMs, cancel, clock);
            if (!alive.alive())
                co_return;
            const bool renewed = co_await rest->renewSessionAsync(cancel);
            if (!alive.alive())
                co_return;
            if (!renewed)
                co_await delay(kRenewRetryMs, cancel, clock);
        }
    } catch (const OperationCanceledException&) {
        // Replaced by a new login, or disposed.
    } catch (const std::exception& e) {
        log.error(e, u"BetDEX session keeper stopped");
    }
}

QCoro::Task<bool> BetDexStock::ensureStreamAsync(CancellationToken cancel)
{
    requireClients();
    const StockLife::Mark alive = life().mark();
    AsyncMutex::Guard guard = co_await m_streamLock.scopedLock(cancel);
    if (!alive.alive())
        co_return false;
    if (m_streamStarted)
        co_return true;
    // Stored before the first connect, they go out once its authentication is confirmed,
    // and the link is up only then.
    if (!m_accountSubscribed) {
        m_stream->subscribeOrders(m_appId, m_walletId);
        m_stream->streamSocket().addSubscription(BetDexStreamClient::kWalletUpdate, {m_walletId});
        m_accountSubscribed = true;
    }
    const bool connected = co_await m_stream->connectAsync();
    if (!alive.alive() || !connected)
        co_return false;
    m_streamStarted = true;
    co_return true;
}

void BetDexStock::onSocketStatus(FastWebStatus status, const QString& channel)
{
    const StockLink to = toLink(status, m_stream && m_stream->streamSocket().isSubscribed());
    logger().info(u"LINK {Stock} {Channel} socket {Status}: {From} -> {To}", u"BetDex"_s, channel,
                  toString(status), enumName(link()), enumName(to));
    setLink(to);
}

void BetDexStock::onSubscribed(const QString& channel)
{
    const StockLink to = toLink(m_stream->streamSocket().status(), true);
    logger().info(u"LINK {Stock} {Channel} socket subscribed: {From} -> {To}", u"BetDex"_s, channel,
                  enumName(link()), enumName(to));
    setLink(to);
}

void BetDexStock::dispose()
{
    m_work.cancel();
    if (m_keeper)
        m_keeper->cancel();
    if (m_stream)
        m_stream->dispose();
    m_streamStarted = false;
}

void BetDexStock::endCalls()
{
    if (m_rest)
        m_rest->close();
}

// ---- markets, ladder and live prices -------------------------------------------------------

QCoro::Task<StockMarketPtr> BetDexStock::getMarketAsync(QString marketId, CancellationToken cancel)
{
    requireClients();
    const StockLife::Mark alive = life().mark();
    const ApiResponse<MarketResponse> answer =
        co_await m_rest->fetchMarketEnvelopeAsync(marketId, cancel);
    if (!answer.isSuccess || !answer.data)
        co_return {};
    const MarketResponse& data = *answer.data;
    const Market* market = firstOf(data.markets);
    if (!market)
        co_return {};

    QList<StockRunnerPtr> runners;
    QList<MarketOutcomeSummary> outcomes;
    if (data.marketOutcomes) {
        for (const std::optional<MarketOutcomeSummary>& outcome : *data.marketOutcomes) {
            // Every entry keeps its place in the venue's numbering, an unnamed one too.
            outcomes.append(outcome.value_or(MarketOutcomeSummary{}));
            if (outcome && outcome->id)
                runners << std::make_shared<StockRunner>(*outcome->id,
                                                         outcome->title.value_or(QString()));
        }
    }
    // The order stream names an order's outcome by its index in the market.
    if (alive.alive() && market->id)
        m_outcomes.insert(*market->id, BetDexMap::indexOutcomes(outcomes));

    auto result = std::make_shared<StockMarket>();
    result->id = market->id.value_or(QString());
    result->name = market->name.value_or(QString());
    result->eventId = firstId(market->event).value_or(QString());
    if (const EventSummary* event = firstOf(data.events)) {
        result->eventName = event->name.value_or(QString());
        result->startTime = event->expectedStartTime;
    }
    if (const SubcategorySummary* sport = firstOf(data.subcategories)) {
        result->sportId = sport->id.value_or(QString());
        result->sportName = sport->name.value_or(QString());
    }
    result->state = marketState(market->status, market->suspended);
    result->inPlay = market->inPlayStatus == InPlayStatus::InPlay;
    result->delay = market->inPlayDelay;
    result->setRunners(std::move(runners));
    co_return result;
}

QCoro::Task<std::shared_ptr<const StockLadder>>
BetDexStock::getLadderAsync(QString marketId, CancellationToken cancel)
{
    requireClients();
    QCoro::Task<std::shared_ptr<const StockLadder>> read =
        BetDexBrowseReads::ladderAsync(*m_rest, std::move(marketId), std::move(cancel));
    co_return co_await std::move(read);
}

QCoro::Task<QList<StockTradedLevel>> BetDexStock::getTradedAsync(QString, CancellationToken)
{
    co_return QList<StockTradedLevel>{};
}

QCoro::Task<void> BetDexStock::subscribeMarketsAsync(QStringList marketIds,
                                                     CancellationToken cancel)
{
    requireClients();
    const StockLife::Mark alive = life().mark();
    const bool started = co_await ensureStreamAsync(cancel);
    if (!alive.alive())
        co_return;
    if (!started)
        throw InvalidOperationException(kStreamDidNotConnect);
    if (marketIds.isEmpty())
        co_return;
    BetDexStreamSocket& socket = m_stream->streamSocket();
    socket.addSubscription(BetDexStreamClient::kMarketPriceUpdate, marketIds);
    socket.addSubscription(BetDexStreamClient::kMarketStatusUpdate, marketIds);
}

QCoro::Task<void> BetDexStock::subscribeGamesAsync(QStringList, CancellationToken)
{
    co_return;
}

void BetDexStock::onMarketPrice(const MarketPriceUpdateMessage& message)
{
    if (!message.marketId)
        return;
    if (!isSignalConnected(QMetaMethod::fromSignal(&IStock::priceUpdated)))
        return;
    Q_EMIT priceUpdated(BetDexMap::toPriceUpdate(message));
}

void BetDexStock::onMarketStatus(const MarketStatusUpdateMessage& message)
{
    if (!message.marketId)
        return;
    const StockMarketState state = marketState(message.status, message.suspended);
    const bool inPlay = message.inPlayStatus == u"InPlay"_s;
    logger().info(u"STATUS BetDex market {Market} status={Status} suspended={Suspended} "
                  u"inPlay={InPlayStatus} -> {State} inPlay={InPlay}",
                  *message.marketId, message.status.value_or(QString()),
                  message.suspended ? logValue(*message.suspended) : QString(),
                  message.inPlayStatus.value_or(QString()), enumName(state), inPlay);
    if (!isSignalConnected(QMetaMethod::fromSignal(&IStock::priceUpdated)))
        return;
    StockPriceUpdate update;
    update.marketId = *message.marketId;
    update.state = state;
    update.inPlay = inPlay;
    Q_EMIT priceUpdated(update);
}

// ---- orders --------------------------------------------------------------------------------

QCoro::Task<StockOrderPtr> BetDexStock::placeOrderAsync(StockOrderRequest request,
                                                        CancellationToken cancel)
{
    requireClients();
    CreateOrderRequest body;
    body.walletId = m_walletId;
    body.marketId = request.marketId;
    body.runnerId = request.runnerId;
    body.side = request.side == StockSide::Back ? Side::For : Side::Against;
    body.price = request.price;
    body.stake = request.size;
    body.keepWhenInPlay = request.keepInPlay;
    body.matchBehavior =
        request.cancelUnmatched ? MatchBehavior::CancelUnmatched : MatchBehavior::RetainUnmatched;
    if (!request.reference.isEmpty())
        body.reference = request.reference;
    const ApiResponse<Order> answer = co_await m_rest->createOrderAsync(std::move(body), cancel);
    // An order named without its status (or with one this program does not read, which the
    // decoder drops with the order) may rest, be matched or be gone: "UNKNOWN" has the caller
    // read it back rather than show a guess.
    if (answer.isSuccess && answer.data && !answer.data->status)
        co_return std::make_shared<StockOrder>(
            StockOrder::refused(StockOrder::kUnknownError, u"BetDEX answered order "_s +
                                                               answer.data->id.value_or(QString()) +
                                                               u" without a status."_s));
    StockOrderPtr order = BetDexMap::toStockOrder(answer);
    // An answer that does not repeat the flag: the order holds the one it was sent with.
    if (order && !order->id.isEmpty() && !order->keepInPlay)
        order->keepInPlay = request.keepInPlay;
    co_return order;
}

QCoro::Task<StockOrderPtr> BetDexStock::cancelOrderAsync(QString orderId, CancellationToken cancel)
{
    requireClients();
    const StockLife::Mark alive = life().mark();
    // Never a throw for an answer: a refusal (with BetDEX's code or without one, or a call
    // that never went out) and a lost answer (one that names no order included) are Failed
    // orders, told apart by their code (BetDexMap::toStockOrder).
    const ApiResponse<Order> answer = co_await m_rest->cancelOrderAsync(orderId, cancel);
    if (BetDexMap::isGone(answer) && alive.alive()) {
        // Nothing left to cancel: the order had left the book before this cancel came, which
        // took nothing of it. The answer says nothing of how it ended; the order's record does.
        QCoro::Task<StockOrderPtr> ended = goneOrderAsync(orderId, answer, cancel);
        co_return co_await std::move(ended);
    }
    StockOrderPtr order = BetDexMap::toStockOrder(answer);
    // BetDEX voids the whole unmatched stake at once and no order is cancelled twice, so what
    // an order answered after its cancel has voided is what this cancel took. One answered as
    // still working has not been voided yet: the cancel took it, and its record tells how
    // much once it has caught up.
    if (answer.isSuccess && order && isResting(order->status) && alive.alive()) {
        const std::optional<Decimal> matched =
            order->matched && order->matched->sign() > 0 ? order->matched : std::nullopt;
        const std::optional<Decimal> open = order->remaining;
        QCoro::Task<StockOrderPtr> answering =
            cancelAnswerAsync(orderId, CancelSaid::TookTheRest, matched, cancel);
        order = co_await std::move(answering);
        if (order) {
            BetDexMap::endSettled(*order);
            // A record settled since may count its matched part as voided too: this cancel
            // took no more than was open when it was answered.
            if (order->closed && open && *order->closed > *open)
                order->closed = *open;
        }
    }
    // The cancel is told to every listener as the stream tells it: a stream that is
    // subscribing again after a drop (it sends no image of the orders) would not. It is told
    // once the caller has the answer, by a queued call: its figures count what matched as the
    // cancel arrived, which the stream may not have told yet, and a caller that works out
    // what the cancel took from what the stream told of the order meanwhile (a green-up
    // levelling its position) must read the order as the stream left it.
    if (alive.alive() && answer.isSuccess && order && !order->id.isEmpty() &&
        !order->runnerId.isEmpty()) {
        StockOrderUpdate update;
        update.id = order->id;
        update.marketId = order->marketId;
        update.runnerId = order->runnerId;
        update.status = order->status;
        update.side = order->side;
        update.price = order->price;
        update.size = order->size;
        update.remaining = order->remaining.value_or(Decimal());
        update.keepInPlay = order->keepInPlay;
        QMetaObject::invokeMethod(
            this,
            [this, update = std::move(update)] {
                if (isSignalConnected(QMetaMethod::fromSignal(&IStock::orderUpdated)))
                    Q_EMIT orderUpdated(update);
            },
            Qt::QueuedConnection);
    }
    co_return order;
}

QCoro::Task<StockOrderPtr> BetDexStock::getOrderAsync(QString orderId, CancellationToken cancel)
{
    requireClients();
    const ApiResponse<Order> answer = co_await m_rest->fetchOrderAsync(orderId, cancel);
    if (answer.isSuccess && answer.data)
        co_return BetDexMap::toStockOrder(*answer.data, {}, {});
    cancel.throwIfCancellationRequested();
    // Only the venue's own answer that it has no such order is "not found": a call that
    // failed, timed out or lost its answer says nothing of the order.
    if (!answer.answerLost && answer.errorCode == BetDexRestClient::kNotFound)
        co_return std::make_shared<StockOrder>(StockOrder::refused(
            BetDexRestClient::kNotFound, answer.error.value_or(BetDexRestClient::kNotFound)));
    throw InvalidOperationException(u"BetDEX order "_s + orderId + u" could not be read: "_s +
                                    answer.error.value_or(u"no answer"_s));
}

QCoro::Task<StockOrderPtr> BetDexStock::goneOrderAsync(QString orderId, ApiResponse<Order> answer,
                                                       CancellationToken cancel)
{
    const StockLife::Mark alive = life().mark();
    QCoro::Task<StockOrderPtr> answering =
        cancelAnswerAsync(orderId, CancelSaid::AlreadyGone, std::nullopt, cancel);
    StockOrderPtr gone = co_await std::move(answering);
    if (gone) {
        BetDexMap::endSettled(*gone);
        co_return gone;
    }
    // Said to be gone, yet its record still works: the cancel did not take.
    const QString refusal = answer.error.value_or(answer.errorCode.value_or(QString()));
    if (alive.alive())
        logger().warn(u"ORDER BetDEX cancel of {Order} refused: {Error}, yet the order still "
                      u"works",
                      orderId, refusal);
    co_return std::make_shared<StockOrder>(
        StockOrder::refused(answer.errorCode.value_or(BetDexMap::kNotCancellable), refusal));
}

QCoro::Task<QList<StockOrderPtr>> BetDexStock::getOpenOrdersAsync(CancellationToken cancel)
{
    requireClients();
    QCoro::Task<QList<StockOrderPtr>> read = BetDexOrderReads::ordersAsync(
        *m_rest, life().mark(), m_walletId,
        {u"Pending"_s, u"Unmatched"_s, u"PartiallyMatched"_s}, std::move(cancel));
    co_return co_await std::move(read);
}

QCoro::Task<QList<StockOrderPtr>>
BetDexStock::getMarketOrdersAsync(QString marketId, QDateTime since, CancellationToken cancel)
{
    requireClients();
    QCoro::Task<QList<StockOrderPtr>> read = BetDexOrderReads::ordersAsync(
        *m_rest, life().mark(), m_walletId,
        {u"Pending"_s, u"Unmatched"_s, u"PartiallyMatched"_s, u"Matched"_s, u"Cancelled"_s},
        std::move(cancel));
    QList<StockOrderPtr> orders = co_await std::move(read);
    orders.removeIf([&](const StockOrderPtr& o) { return !placedIn(o, marketId, since); });
    co_return orders;
}

void BetDexStock::onOrderUpdate(const OrderUpdateMessage& message)
{
    if (!message.orderId)
        return;
    if (!message.walletId || !equalsIgnoreCase(*message.walletId, m_walletId))
        return;
    if (!isSignalConnected(QMetaMethod::fromSignal(&IStock::orderUpdated)))
        return;
    Q_EMIT orderUpdated(
        BetDexMap::toOrderUpdate(message, m_outcomes.value(message.marketId.value_or(QString()))));
}

// ---- balances ------------------------------------------------------------------------------

QCoro::Task<QList<StockBalance>> BetDexStock::getBalancesAsync(CancellationToken cancel)
{
    requireClients();
    const ApiResponse<QList<StockBalance>> read =
        co_await BetDexPositionReads::balancesAsync(*m_rest, m_walletId, cancel);
    if (!read.isSuccess)
        throw InvalidOperationException(read.error.value_or(QString()));
    co_return read.data.value_or(QList<StockBalance>{});
}

QCoro::Task<void> BetDexStock::pushBalancesAsync(QString reason, CancellationToken cancel)
{
    const StockLife::Mark alive = life().mark();
    const Logger log = logger();
    const quint64 read = ++m_balanceReads;
    try {
        const ApiResponse<QList<StockBalance>> answer =
            co_await BetDexPositionReads::balancesAsync(*m_rest, m_walletId, cancel);
        if (!alive.alive())
            co_return;
        const std::optional<QList<StockBalance>>& balances = answer.data;
        if (!answer.isSuccess) {
            // A reading that failed says nothing about the money: the last figures stay.
            log.warn(u"BALANCE BetDex read after {Reason} failed; nothing pushed", reason);
            co_return;
        }
        if (read < m_balancePushed) {
            // Overlapping readings may end out of order; an older one must not undo a newer.
            log.debug(u"BALANCE BetDex read after {Reason} overtaken by a later read", reason);
            co_return;
        }
        m_balancePushed = read;
        log.info(u"BALANCE BetDex read after {Reason}: {Balances}", reason,
                 balancesText(*balances));
        if (isSignalConnected(QMetaMethod::fromSignal(&IStock::balancesUpdated)))
            Q_EMIT balancesUpdated(*balances);
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        log.error(e, u"BALANCE BetDex read after {Reason} failed", reason);
    }
}

QCoro::Task<void> BetDexStock::subscribeBalancesAsync(CancellationToken cancel)
{
    requireClients();
    const StockLife::Mark alive = life().mark();
    const bool started = co_await ensureStreamAsync(cancel);
    if (!alive.alive())
        co_return;
    if (!started)
        throw InvalidOperationException(kStreamDidNotConnect);
    logger().info(u"BALANCE BetDex subscribed to wallet updates");
    co_await pushBalancesAsync(u"subscribe"_s, cancel);
}

void BetDexStock::onWalletUpdate(const WalletUpdateMessage& message)
{
    if (!message.walletId || !equalsIgnoreCase(*message.walletId, m_walletId))
        return;
    logger().info(u"BALANCE BetDex wallet update currency={Currency} balance={Balance} "
                  u"change={Change}",
                  message.currencyId, message.balance, message.change);
    detach(pushBalancesAsync(u"wallet update"_s, m_work.token()), u"BetDEX balance push"_s,
           logger());
}

// ---- positions and trade history -----------------------------------------------------------

QCoro::Task<QList<StockPositionPtr>> BetDexStock::getPositionsAsync(CancellationToken cancel)
{
    requireClients();
    QCoro::Task<QList<StockPositionPtr>> read =
        BetDexPositionReads::positionsAsync(*m_rest, life().mark(), m_walletId, std::move(cancel));
    co_return co_await std::move(read);
}

QCoro::Task<QList<StockTradePtr>> BetDexStock::getTradeHistoryAsync(qint32 limit,
                                                                    CancellationToken cancel)
{
    requireClients();
    QCoro::Task<QList<StockTradePtr>> read =
        BetDexPositionReads::tradeHistoryAsync(*m_rest, m_walletId, limit, std::move(cancel));
    co_return co_await std::move(read);
}

// ---- catalogue -----------------------------------------------------------------------------

QCoro::Task<BetDexCatalogPtr> BetDexStock::loadCatalogAsync(CancellationToken cancel)
{
    requireClients();
    QCoro::Task<BetDexCatalogPtr> read =
        BetDexBrowseReads::catalogAsync(*m_rest, life().mark(), std::move(cancel));
    co_return co_await std::move(read);
}

QCoro::Task<QList<BetDexSport>> BetDexStock::getSportsAsync(CancellationToken cancel)
{
    const BetDexCatalogPtr catalog = co_await m_catalog.get(cancel);
    co_return catalog->sports;
}

QCoro::Task<BetDexEventPage> BetDexStock::getEventsAsync(BetDexBrowse browse,
                                                         CancellationToken cancel)
{
    const StockLife::Mark alive = life().mark();
    const BetDexCatalogPtr catalog = co_await m_catalog.get(cancel);
    alive.check();
    const QTimeZone zone = m_options.timeZone.value_or(QTimeZone::systemTimeZone());
    co_return browseEvents(*catalog, browse, m_clock->utcNow(), zone);
}

void BetDexStock::resetCatalog()
{
    m_catalog.reset();
}

// ---- sections and market pages -------------------------------------------------------------

QCoro::Task<QList<StockMarketSection>> BetDexStock::getSectionsAsync(QString eventId,
                                                                     CancellationToken cancel)
{
    requireClients();
    QCoro::Task<QList<StockMarketSection>> read = BetDexBrowseReads::sectionsAsync(
        *m_rest, life().mark(), std::move(eventId), std::move(cancel));
    co_return co_await std::move(read);
}

QCoro::Task<StockMarketPage> BetDexStock::getMarketsAsync(StockMarketFilter filter,
                                                          CancellationToken cancel)
{
    requireClients();
    QCoro::Task<StockMarketPage> read = BetDexBrowseReads::marketPageAsync(
        *m_rest, life().mark(), std::move(filter), std::move(cancel));
    co_return co_await std::move(read);
}

} // namespace vexlane::betdex
