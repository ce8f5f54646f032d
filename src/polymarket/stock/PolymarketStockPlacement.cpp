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
#include "polymarket/stock/PolyTermsWarm.h"
#include "polymarket/stock/PolyCaches.h"
#include "polymarket/stock/PolyCatalogue.h"

namespace vexlane {

namespace {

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

} // namespace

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
    const Decimal matched = (filled * shown.probability).round(2);
    const Decimal size = (shares * shown.probability).round(2);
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
        m_matchedOrders.remember(order->id, m_venue.clock.monotonicMs());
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
        // A lost answer says nothing of the order, whatever text came with it.
        if (r.answerLost || !isAlreadyGone(reason))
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
