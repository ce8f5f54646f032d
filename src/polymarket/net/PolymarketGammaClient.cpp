/*
 * Turns each catalogue lookup into one GET through the inherited sendAsync, whose template
 * argument fixes the type the reply is parsed into. Caller text takes one of two ways: text for
 * the path first goes through PolymarketHosts::pathSegment, and a refusal ends the coroutine
 * before a request is made, while text for the query string is handed over as it stands. The class
 * keeps no data of its own between calls. Looking up a market by condition is the one case where a
 * second request may follow, depending on what the first returned.
 */
#include "polymarket/net/PolymarketGammaClient.h"

#include "polymarket/net/PolymarketHosts.h"
#include "polymarket/net/PolymarketJson.h"

namespace vexlane {

namespace {

// A refused id comes back as an ordinary failed response, so callers handle it in the same way as
// a failed request. The text is joined to "Invalid ", so "event id" gives "Invalid event id"; the
// rejected value itself is left out.
template <typename T> ApiResponse<T> badSegment(const char* what)
{
    return ApiResponse<T>::fail(QStringLiteral("Invalid ") + QString::fromLatin1(what));
}

} // namespace

PolymarketGammaClient::PolymarketGammaClient(QNetworkAccessManager* http, QString baseUri,
                                             Logger logger, std::chrono::milliseconds timeout,
                                             Clock& clock, ApiMeter& meter)
    : PolymarketPublicClient(
          http, std::move(baseUri), std::move(logger), QStringLiteral("PolymarketGammaClient"),
          QStringLiteral("Polymarket Gamma"), ErrorText::ErrorOrMessage, timeout, clock, meter)
{
}

PolymarketGammaClient::~PolymarketGammaClient() = default;

// The filters go out unchanged and no page limit is added here, so the caller sets one if it
// matters. Parameters are taken by value because the coroutine can be suspended after the caller's
// own arguments are gone.
QCoro::Task<ApiResponse<QList<GammaMarket>>>
PolymarketGammaClient::fetchMarketsAsync(QueryParams query, CancellationToken cancel)
{
    co_return co_await sendAsync<QList<GammaMarket>>(HttpMethod::Get, QStringLiteral("/markets"),
                                                     NoBody{}, std::move(query), false, {},
                                                     std::move(cancel));
}

QCoro::Task<ApiResponse<QList<GammaMarket>>>
PolymarketGammaClient::fetchMarketByConditionAsync(QString conditionId, CancellationToken cancel)
{
    // Copied, not moved, because the closed query below needs the id again.
    const QueryParams openQuery{{QStringLiteral("condition_ids"), conditionId}};
    // The token is copied here for the same reason: moving it would leave the second request
    // without the caller's cancellation.
    ApiResponse<QList<GammaMarket>> open = co_await sendAsync<QList<GammaMarket>>(
        HttpMethod::Get, QStringLiteral("/markets"), NoBody{}, openQuery, false, {}, cancel);
    // A failure returns at once, so the second request cannot hide it. Only a success with no data
    // or an empty list goes on, and then the closed query's answer is final, even if it is empty
    // or failed.
    if (!open.isSuccess || (open.data && !open.data->isEmpty()))
        co_return open;
    // A resolved market is listed only among the closed ones.
    const QueryParams closedQuery{{QStringLiteral("condition_ids"), conditionId},
                                  {QStringLiteral("closed"), QStringLiteral("true")}};
    co_return co_await sendAsync<QList<GammaMarket>>(HttpMethod::Get, QStringLiteral("/markets"),
                                                     NoBody{}, closedQuery, false, {},
                                                     std::move(cancel));
}

QCoro::Task<ApiResponse<QList<GammaEvent>>>
PolymarketGammaClient::fetchEventsAsync(QueryParams query, CancellationToken cancel)
{
    co_return co_await sendAsync<QList<GammaEvent>>(HttpMethod::Get, QStringLiteral("/events"),
                                                    NoBody{}, std::move(query), false, {},
                                                    std::move(cancel));
}

QCoro::Task<ApiResponse<GammaEvent>>
PolymarketGammaClient::fetchEventByIdAsync(QString eventId, CancellationToken cancel)
{
    // An empty id would otherwise ask for "/events/", a different path, and a slash would add a
    // segment: "a/b" has to travel as "a%2Fb".
    const std::optional<QString> segment = PolymarketHosts::pathSegment(eventId);
    if (!segment)
        co_return badSegment<GammaEvent>("event id");
    QString path = QStringLiteral("/events/") + *segment;
    co_return co_await sendAsync<GammaEvent>(HttpMethod::Get, std::move(path), NoBody{}, {}, false,
                                             {}, std::move(cancel));
}

QCoro::Task<ApiResponse<QList<GammaEvent>>>
PolymarketGammaClient::fetchChildEventsAsync(QString parentEventId, CancellationToken cancel)
{
    // The parent id travels in the query, so it needs no segment check. No offset is sent, so this
    // is a single page.
    const QueryParams query{{QStringLiteral("parent_event_id"), std::move(parentEventId)},
                            {QStringLiteral("limit"), QStringLiteral("100")}};
    co_return co_await sendAsync<QList<GammaEvent>>(HttpMethod::Get, QStringLiteral("/events"),
                                                    NoBody{}, query, false, {}, std::move(cancel));
}

QCoro::Task<ApiResponse<GammaTag>>
PolymarketGammaClient::fetchTagBySlugAsync(QString slug, CancellationToken cancel)
{
    const std::optional<QString> segment = PolymarketHosts::pathSegment(slug);
    if (!segment)
        co_return badSegment<GammaTag>("tag slug");
    QString path = QStringLiteral("/tags/slug/") + *segment;
    co_return co_await sendAsync<GammaTag>(HttpMethod::Get, std::move(path), NoBody{}, {}, false,
                                           {}, std::move(cancel));
}

QCoro::Task<ApiResponse<QList<GammaTag>>>
PolymarketGammaClient::fetchRelatedTagsAsync(QString slug, CancellationToken cancel)
{
    const std::optional<QString> segment = PolymarketHosts::pathSegment(slug);
    if (!segment)
        co_return badSegment<QList<GammaTag>>("tag slug");
    const QueryParams query{{QStringLiteral("omit_empty"), QStringLiteral("true")},
                            {QStringLiteral("status"), QStringLiteral("active")}};
    // The slug sits in the middle of the path, so "nba" gives "/tags/slug/nba/related-tags/tags".
    QString path = QStringLiteral("/tags/slug/") + *segment + u"/related-tags/tags";
    co_return co_await sendAsync<QList<GammaTag>>(HttpMethod::Get, std::move(path), NoBody{}, query,
                                                  false, {}, std::move(cancel));
}

QCoro::Task<ApiResponse<QList<GammaSportRow>>>
PolymarketGammaClient::fetchSportsAsync(CancellationToken cancel)
{
    co_return co_await sendAsync<QList<GammaSportRow>>(HttpMethod::Get, QStringLiteral("/sports"),
                                                       NoBody{}, {}, false, {}, std::move(cancel));
}

QCoro::Task<ApiResponse<GammaSearchResult>>
PolymarketGammaClient::searchAsync(QString query, qint32 limitPerType, CancellationToken cancel)
{
    // Free text may hold blanks here, which a path segment may not. The limit is not
    // range-checked: 0 or a negative number is sent as given.
    const QueryParams params{{QStringLiteral("q"), std::move(query)},
                             {QStringLiteral("limit_per_type"), QString::number(limitPerType)}};
    co_return co_await sendAsync<GammaSearchResult>(HttpMethod::Get,
                                                    QStringLiteral("/public-search"), NoBody{},
                                                    params, false, {}, std::move(cancel));
}

QCoro::Task<ApiResponse<PolyPublicProfile>>
PolymarketGammaClient::fetchPublicProfileAsync(QString address, CancellationToken cancel)
{
    const QueryParams query{{QStringLiteral("address"), std::move(address)}};
    co_return co_await sendAsync<PolyPublicProfile>(HttpMethod::Get,
                                                    QStringLiteral("/public-profile"), NoBody{},
                                                    query, false, {}, std::move(cancel));
}

} // namespace vexlane
