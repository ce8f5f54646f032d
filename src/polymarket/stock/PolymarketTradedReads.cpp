/*
 * Sums a condition's trades into stake per outcome token and price. The token ids come first, from
 * the order-book client, since they decide which trades count; the trades then arrive page by page
 * from the data client. Shares gather in one map, are mirrored when there are exactly two
 * outcomes, and become odds and stakes only at the end.
 */
#include "polymarket/stock/PolymarketTradedReads.h"

#include <vector>

#include <QStringList>

#include "base/Decimal.h"
#include "base/OrderedMap.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/net/PolymarketDataClient.h"
#include "polymarket/stock/PolyFills.h"
#include "polymarket/stock/PolyOdds.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "polymarket/stock/PolyVenue.h"

namespace vexlane {

namespace {

/// The outcome token ids of a condition in the venue's order.
QCoro::Task<QStringList> resolvePairAsync(PolyVenue& venue, QString conditionId,
                                          CancellationToken cancel)
{
    const ApiResponse<ClobMarket> book = co_await venue.clob->fetchMarketAsync(conditionId, cancel);
    QStringList ids;
    if (!book.isSuccess || !book.data || !book.data->tokens)
        co_return ids;
    for (const ClobToken& token : *book.data->tokens) {
        if (token.tokenId)
            ids.append(*token.tokenId);
    }
    co_return ids;
}

} // namespace

QCoro::Task<QList<StockTradedLevel>> PolymarketTradedReads::conditionAsync(PolyVenue& venue,
                                                                           QString conditionId,
                                                                           CancellationToken cancel)
{
    constexpr qint32 kPage = 500;
    constexpr qint32 kPages = 10;
    // Taken before the first await and checked after each one, so that a read outliving its
    // adapter throws before using venue again.
    const StockLife::Mark alive = venue.life;
    const QStringList tokens = co_await resolvePairAsync(venue, conditionId, cancel);
    alive.check();
    QList<StockTradedLevel> out;
    if (tokens.isEmpty())
        co_return out;
    struct Volume {
        QString token;
        Decimal price;
        Decimal shares;
    };
    OrderedMap<QString, Volume> volume;
    const auto add = [&volume](const QString& token, const Decimal& price, const Decimal& shares) {
        // Normalising the price gives equal values one key: 0.5 and 0.50 of a token share a level.
        Volume& v = volume[token + u'|' + price.normalized().toString()];
        v.token = token;
        v.price = price;
        v.shares += shares;
    };
    for (qint32 page = 0; page < kPages; ++page) {
        const ApiResponse<QList<PolyTrade>> read =
            co_await venue.data->fetchTradesAsync(conditionId, kPage, page * kPage, cancel);
        alive.check();
        // A failed or empty page ends the reading, yet the volume of earlier pages is still
        // returned.
        if (!read.isSuccess || !read.data || read.data->isEmpty())
            break;
        for (const PolyTrade& trade : *read.data) {
            if (trade.price <= Decimal(0) || trade.price >= Decimal(1) || trade.size <= Decimal(0))
                continue;
            // A trade naming no token counts on the first one; a token outside the condition is
            // skipped.
            const QString token = trade.asset.value_or(tokens.first());
            if (!tokens.contains(token))
                continue;
            add(token, trade.price.round(6), trade.size);
        }
        if (read.data->size() < kPage)
            break;
    }
    if (tokens.size() == 2) {
        // Copied first, because add changes the map being walked and a mirrored level must not be
        // mirrored back. With 100 shares of the first token at 0.6 and 50 of the second at 0.4,
        // both levels end at 150.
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
        out.append({v.token, PolyOdds::of(v.price).value_or(Decimal()),
                    PolyFills::stake(v.shares, v.price)});
    }
    co_return out;
}

} // namespace vexlane
