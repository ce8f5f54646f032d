/*
 * Keeps three kinds of market knowledge, keyed by condition id, so that callers can get an answer
 * without waiting for the venue. Legs are stored as they are met. Fee terms are stored from
 * catalogue markets or fetched by a background warm-up, which notes misses with their time to
 * space out retries. Order terms have a stricter rule: they are kept and handed out only while the
 * channel reports their tick changes, since an unseen change would leave a wrong tick for
 * placements.
 */
#include "polymarket/stock/PolyCaches.h"

#include <exception>
#include <utility>

#include "base/Error.h"
#include "base/async/Async.h"
#include "polymarket/net/PolymarketGammaClient.h"
#include "polymarket/stock/PolyMarketMap.h"
#include "polymarket/stock/PolyVenue.h"

namespace vexlane {

PolyCaches::PolyCaches(PolyVenue& venue, Hooks hooks)
    : m_venue(venue), m_hooks(std::move(hooks)), m_logger(venue.logger)
{
}

PolyCaches::~PolyCaches() = default;

void PolyCaches::remember(const QString& conditionId, const QList<ClobToken>& tokens)
{
    if (conditionId.isEmpty() || tokens.isEmpty())
        return;
    // Tokens without an id are skipped, and a missing outcome name becomes an empty one. The
    // result replaces any legs stored before.
    QList<PolymarketLeg> legs;
    for (const ClobToken& token : tokens) {
        if (token.tokenId && !token.tokenId->isEmpty())
            legs.append({*token.tokenId, token.outcome.value_or(QString())});
    }
    m_legs.insert(conditionId, PolymarketLegs::of(legs));
}

std::optional<PolymarketLegs> PolyCaches::knownLegs(const QString& conditionId) const
{
    if (conditionId.isEmpty())
        return std::nullopt;
    const auto it = m_legs.constFind(conditionId);
    if (it == m_legs.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<ClobMarket> PolyCaches::followedOrderTerms(const QString& conditionId) const
{
    // Asked on every lookup, not just when storing, so a market kept earlier is withheld once the
    // channel stops following it.
    if (!m_hooks.followsTicks(conditionId))
        return std::nullopt;
    const auto found = m_orderTerms.constFind(conditionId);
    if (found == m_orderTerms.constEnd())
        return std::nullopt;
    return *found;
}

void PolyCaches::keepOrderTerms(const QString& conditionId, const ClobMarket& market)
{
    // Both bounds are exclusive: a tick of 0 or 1 is refused, 0.01 is kept.
    const bool hasTick = market.minimumTickSize && *market.minimumTickSize > Decimal(0) &&
                         *market.minimumTickSize < Decimal(1);
    if (hasTick && m_hooks.followsTicks(conditionId))
        m_orderTerms.insert(conditionId, market);
}

void PolyCaches::rememberTerms(const GammaMarket& market)
{
    if (!market.conditionId || market.conditionId->isEmpty())
        return;
    // Overwrites terms already stored, so the latest catalogue market wins.
    m_terms.insert(*market.conditionId, PolyMarketMap::marketTerms(market));
}

MarketTerms PolyCaches::terms(const QString& conditionId)
{
    const auto it = m_terms.constFind(conditionId);
    if (!conditionId.isEmpty() && it != m_terms.constEnd())
        return *it;
    // The caller gets default terms now; once the background read has stored the real ones, a
    // later call returns them.
    if (!conditionId.isEmpty() && m_venue.gamma)
        detach(warmTermsAsync({conditionId}, {}), u"Polymarket terms of "_qs + conditionId,
               m_logger);
    return MarketTerms{};
}

QCoro::Task<void> PolyCaches::warmTermsAsync(QStringList conditionIds, CancellationToken cancel)
{
    QStringList chosen;
    // One time serves the whole selection. An id that missed at 12:00 is skipped until 12:05, then
    // asked again.
    const QDateTime at = m_venue.now();
    for (const QString& id : conditionIds) {
        // Drops ids that are empty, already stored or repeated in the request, so each one chosen
        // is read once.
        if (id.isEmpty() || m_terms.contains(id) || chosen.contains(id))
            continue;
        const auto miss = m_termsMisses.constFind(id);
        if (miss != m_termsMisses.constEnd() && miss->msecsTo(at) < kTermsRetryMs)
            continue;
        chosen.append(id);
    }
    const StockLife::PartGuard<PolyCaches> self(this, m_venue.life);
    // Warm-ups follow one another (warmTermsBounded): one after the adapter's end asks nothing.
    if (!self)
        co_return;
    for (const QString& id : chosen) {
        std::exception_ptr failure;
        ApiResponse<QList<GammaMarket>> read;
        try {
            read = co_await m_venue.gamma->fetchMarketByConditionAsync(id, cancel);
        } catch (const OperationCanceledException&) {
            // Cancelling ends the whole run and records no miss for this id; terms stored for
            // earlier ids stay.
            throw;
        } catch (const std::exception&) {
            // Held back until the life check below has passed, because recording or logging it
            // touches members. It also lets a thrown error and an empty answer share the same miss
            // handling.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (read.isSuccess && read.data && !read.data->isEmpty()) {
            GammaMarket market = read.data->first();
            // Fills in the requested id when the answer carries none, before the terms are derived
            // from the market.
            if (!market.conditionId)
                market.conditionId = id;
            const MarketTerms stored = PolyMarketMap::marketTerms(market);
            m_terms.insert(id, stored);
            m_termsMisses.remove(id);
            m_logger.debug(u"ACT Terms {Market} rate={Rate} takerOnly={Taker} rebate={Rebate}", id,
                           stored.feeRate, stored.takerOnly, stored.rebateRate);
            continue;
        }
        // Must be read before the insert, which would make it true every time. A repeated miss
        // renews the retry time but logs nothing.
        const bool missedBefore = m_termsMisses.contains(id);
        m_termsMisses.insert(id, m_venue.now());
        if (missedBefore)
            continue;
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                m_logger.warn(e, u"Failed to read the terms of {Market}", id);
            }
        }
        m_logger.warn(u"Terms of {Market} unknown: fills there are priced with no fee", id);
    }
}

void PolyCaches::changeTick(const QString& conditionId, const std::optional<Decimal>& tick)
{
    // Only a market already kept is changed; a tick for any other condition is ignored, as there
    // are no order terms to attach it to.
    const auto kept = m_orderTerms.find(conditionId);
    if (kept == m_orderTerms.end())
        return;
    // A usable tick is edited in place and the market's other fields stay, so going from 0.01 to
    // 0.001 needs no new read. Without one the entry goes, and the next lookup finds nothing.
    if (tick && *tick > Decimal(0) && *tick < Decimal(1))
        kept->minimumTickSize = *tick;
    else
        m_orderTerms.erase(kept);
}

void PolyCaches::forgetOrderTerms(const QString& conditionId)
{
    m_orderTerms.remove(conditionId);
}

void PolyCaches::forgetAllOrderTerms()
{
    // Legs and fee terms stay, as they do not depend on following tick changes.
    m_orderTerms.clear();
}

} // namespace vexlane
