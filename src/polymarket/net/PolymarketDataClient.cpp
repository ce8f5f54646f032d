/*
 * Reads trades, open positions and closed positions over HTTP GET, each call turning its arguments
 * into a query and handing it to the inherited sendAsync, which yields the typed list in an
 * ApiResponse. The methods share no state of their own and need no order of calls. One call sends
 * one query and follows no further pages, so a caller wanting more has to ask again.
 */
#include "polymarket/net/PolymarketDataClient.h"

#include "polymarket/net/PolymarketJson.h"

namespace vexlane {

// The two names and the error-text mode are fixed here; address, logger, timeout, clock and meter
// stay the caller's choice.
PolymarketDataClient::PolymarketDataClient(QNetworkAccessManager* http, QString baseUri,
                                           Logger logger, std::chrono::milliseconds timeout,
                                           Clock& clock, ApiMeter& meter)
    : PolymarketPublicClient(
          http, std::move(baseUri), std::move(logger), QStringLiteral("PolymarketDataClient"),
          QStringLiteral("Polymarket Data"), ErrorText::ErrorOrMessage, timeout, clock, meter)
{
}

PolymarketDataClient::~PolymarketDataClient() = default;

QCoro::Task<ApiResponse<QList<PolyTrade>>>
PolymarketDataClient::fetchTradesAsync(QString market, qint32 limit, qint32 offset,
                                       CancellationToken cancel)
{
    // Numbers go out as given, with no range check: limit 100 and offset 200 ask for rows 201 to
    // 300, and a limit of -1 is sent as "-1".
    const QueryParams query{{QStringLiteral("market"), std::move(market)},
                            {QStringLiteral("limit"), QString::number(limit)},
                            {QStringLiteral("offset"), QString::number(offset)},
                            {QStringLiteral("takerOnly"), QStringLiteral("true")}};
    // The query is a local of the coroutine, so it stays alive while the request is suspended.
    co_return co_await sendAsync<QList<PolyTrade>>(HttpMethod::Get, QStringLiteral("/trades"),
                                                   NoBody{}, query, false, {}, std::move(cancel));
}

QCoro::Task<ApiResponse<QList<PolyPosition>>>
PolymarketDataClient::fetchPositionsAsync(QString user, qint32 limit, CancellationToken cancel)
{
    // The order is requested along with the limit because nothing is sorted after the answer
    // arrives.
    const QueryParams query{{QStringLiteral("user"), std::move(user)},
                            {QStringLiteral("limit"), QString::number(limit)},
                            {QStringLiteral("sortBy"), QStringLiteral("CURRENT")},
                            {QStringLiteral("sortDirection"), QStringLiteral("DESC")}};
    co_return co_await sendAsync<QList<PolyPosition>>(HttpMethod::Get, QStringLiteral("/positions"),
                                                      NoBody{}, query, false, {},
                                                      std::move(cancel));
}

QCoro::Task<ApiResponse<QList<PolyClosedPosition>>>
PolymarketDataClient::fetchClosedPositionsAsync(QString user, qint32 limit,
                                                CancellationToken cancel)
{
    // Sorted by time, not by current value as for open positions, so a small limit asks for the
    // latest entries.
    const QueryParams query{{QStringLiteral("user"), std::move(user)},
                            {QStringLiteral("limit"), QString::number(limit)},
                            {QStringLiteral("sortBy"), QStringLiteral("TIMESTAMP")},
                            {QStringLiteral("sortDirection"), QStringLiteral("DESC")}};
    co_return co_await sendAsync<QList<PolyClosedPosition>>(
        HttpMethod::Get, QStringLiteral("/closed-positions"), NoBody{}, query, false, {},
        std::move(cancel));
}

} // namespace vexlane
