/*
 * Keeps what was learnt about conditions in maps keyed by condition id: outcome legs, order terms
 * and fee terms. Legs and fee terms are handed out once stored, while order terms also need the
 * market channel to be connected and following the condition. A lookup of unknown fee terms
 * answers at once with defaults and can start a background read, whose result serves later calls;
 * m_termsMisses spaces out the retries of reads that found nothing.
 */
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

// ---- caches ----

void PolymarketStock::remember(const QString& conditionId, const QList<ClobToken>& tokens)
{
    // An empty token list returns early and so leaves legs remembered before in place.
    if (conditionId.isEmpty() || tokens.isEmpty())
        return;
    QList<PolymarketLeg> legs;
    for (const ClobToken& token : tokens) {
        if (token.tokenId && !token.tokenId->isEmpty())
            legs.append({*token.tokenId, token.outcome.value_or(QString())});
    }
    m_legs.insert(conditionId, PolymarketLegs::of(legs));
}

std::optional<PolymarketLegs> PolymarketStock::knownLegs(const QString& conditionId) const
{
    if (conditionId.isEmpty())
        return std::nullopt;
    const auto it = m_legs.constFind(conditionId);
    if (it == m_legs.constEnd())
        return std::nullopt;
    return *it;
}

bool PolymarketStock::followsTicks(const QString& conditionId) const
{
    return m_stream && m_stream->marketSocket().status() == FastWebStatus::Connected &&
           m_subscribed.contains(conditionId);
}

std::optional<ClobMarket> PolymarketStock::followedOrderTerms(const QString& conditionId) const
{
    // The channel is asked before the map: an entry kept while the channel was up is withheld once
    // it is down, when a change of the tick size would go unnoticed.
    if (!followsTicks(conditionId))
        return std::nullopt;
    const auto found = m_orderTerms.constFind(conditionId);
    if (found == m_orderTerms.constEnd())
        return std::nullopt;
    return *found;
}

void PolymarketStock::keepOrderTerms(const QString& conditionId, const ClobMarket& market)
{
    // A tick of 0.01 passes; 0, 1 or a missing one means the terms are not kept.
    const bool hasTick = market.minimumTickSize && *market.minimumTickSize > Decimal(0) &&
                         *market.minimumTickSize < Decimal(1);
    if (hasTick && followsTicks(conditionId))
        m_orderTerms.insert(conditionId, market);
}

void PolymarketStock::rememberTerms(const GammaMarket& market)
{
    if (!market.conditionId || market.conditionId->isEmpty())
        return;
    m_terms.insert(*market.conditionId, MarketTerms::from(market));
}

MarketTerms PolymarketStock::terms(const QString& conditionId)
{
    const auto it = m_terms.constFind(conditionId);
    if (!conditionId.isEmpty() && it != m_terms.constEnd())
        return *it;
    // Detached because this method cannot wait: the caller gets the defaults now, and a call after
    // the read has succeeded finds the stored terms.
    if (!conditionId.isEmpty() && m_gamma)
        detach(warmTermsAsync({conditionId}, {}), u"Polymarket terms of "_qs + conditionId,
               logger());
    return MarketTerms{};
}

// Reads the missing terms one id after another. m_gamma must be set when an id needs reading;
// terms() checks that before it calls.
QCoro::Task<void> PolymarketStock::warmTermsAsync(QStringList conditionIds,
                                                  CancellationToken cancel)
{
    QStringList chosen;
    const QDateTime at = now();
    for (const QString& id : conditionIds) {
        if (id.isEmpty() || m_terms.contains(id) || chosen.contains(id))
            continue;
        const auto miss = m_termsMisses.constFind(id);
        // A miss younger than kTermsRetryMs is skipped; at exactly that age the id is read again.
        if (miss != m_termsMisses.constEnd() && miss->msecsTo(at) < kTermsRetryMs)
            continue;
        chosen.append(id);
    }
    QPointer<PolymarketStock> self(this);
    for (const QString& id : chosen) {
        std::exception_ptr failure;
        ApiResponse<QList<GammaMarket>> read;
        try {
            read = co_await m_gamma->fetchMarketByConditionAsync(id, cancel);
        } catch (const OperationCanceledException&) {
            // Cancellation does not count as a miss: none is recorded, so it adds no wait before
            // the next try.
            throw;
        } catch (const std::exception&) {
            // Held until the adapter is known to be alive, since the miss record and the logging
            // need it; an unsuccessful or empty answer then takes the same path.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (read.isSuccess && read.data && !read.data->isEmpty()) {
            GammaMarket market = read.data->first();
            if (!market.conditionId)
                market.conditionId = id;
            const MarketTerms stored = MarketTerms::from(market);
            m_terms.insert(id, stored);
            m_termsMisses.remove(id);
            logger().debug(u"ACT Terms {Market} rate={Rate} takerOnly={Taker} rebate={Rebate}", id,
                           stored.feeRate, stored.takerOnly, stored.rebateRate);
            continue;
        }
        // Looked up before the insert below, which renews the time of the miss. Only the first
        // miss in a row is logged; later ones just restart the wait.
        const bool missedBefore = m_termsMisses.contains(id);
        m_termsMisses.insert(id, now());
        if (missedBefore)
            continue;
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                logger().warn(e, u"Failed to read the terms of {Market}", id);
            }
        }
        logger().warn(u"Terms of {Market} unknown: fills there are priced with no fee", id);
    }
}

} // namespace vexlane
