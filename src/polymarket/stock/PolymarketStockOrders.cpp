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
#include "polymarket/stock/PolyCatalogue.h"

namespace vexlane {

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
    StockOrderPtr shown = onRunnerOrder(order, legs);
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
        out.append(onRunnerOrder(o, legs));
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

StockOrderUpdate PolymarketStock::updateOf(const StockOrder& order)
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

StockOrderPtr PolymarketStock::onRunnerOrder(const PolyOpenOrder& o,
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
    order->price = toDecimalOdds(q).value_or(Decimal());
    order->size = (original * q).round(2);
    order->status = mapOrderStatus(o.status, matched, original);
    order->matched = (matched * q).round(2);
    order->remaining = ((original - matched) * q).round(2);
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
