#pragma once

#include <chrono>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "net/ApiMeter.h"
#include "net/ApiResponse.h"
#include "polymarket/net/PolyAccountRecords.h"
#include "polymarket/net/PolyCatalogueRecords.h"
#include "polymarket/net/PolymarketPublicClient.h"

namespace vexlane {

/// Client of the venue's public catalogue service: events, markets, tags, sports, search
/// and public profiles. One request per call (two for a market by condition). Ids and slugs
/// put into a path are checked and percent-encoded; one that cannot stand in a path fails
/// without a request. Failures carry the service's "error" or "message" text, no code.
class PolymarketGammaClient : public PolymarketPublicClient {
public:
    /// `baseUri` is the catalogue's address (PolymarketHosts::gamma()).
    PolymarketGammaClient(QNetworkAccessManager* http, QString baseUri, Logger logger,
                          std::chrono::milliseconds timeout = {}, Clock& clock = Clock::system(),
                          ApiMeter& meter = ApiMeter::instance());
    ~PolymarketGammaClient() override;

    /// Markets with the caller's list filters.
    QCoro::Task<ApiResponse<QList<GammaMarket>>> fetchMarketsAsync(QueryParams query,
                                                                   CancellationToken cancel = {});
    /// The open markets of a condition, or when there are none, its closed ones.
    QCoro::Task<ApiResponse<QList<GammaMarket>>>
    fetchMarketByConditionAsync(QString conditionId, CancellationToken cancel = {});
    /// Events with the caller's list filters.
    QCoro::Task<ApiResponse<QList<GammaEvent>>> fetchEventsAsync(QueryParams query,
                                                                 CancellationToken cancel = {});
    QCoro::Task<ApiResponse<GammaEvent>> fetchEventByIdAsync(QString eventId,
                                                             CancellationToken cancel = {});
    /// Up to 100 child events of a parent event.
    QCoro::Task<ApiResponse<QList<GammaEvent>>>
    fetchChildEventsAsync(QString parentEventId, CancellationToken cancel = {});
    QCoro::Task<ApiResponse<GammaTag>> fetchTagBySlugAsync(QString slug,
                                                           CancellationToken cancel = {});
    /// Active, non-empty tags related to a tag.
    QCoro::Task<ApiResponse<QList<GammaTag>>> fetchRelatedTagsAsync(QString slug,
                                                                    CancellationToken cancel = {});
    QCoro::Task<ApiResponse<QList<GammaSportRow>>> fetchSportsAsync(CancellationToken cancel = {});
    QCoro::Task<ApiResponse<GammaSearchResult>> searchAsync(QString query, qint32 limitPerType,
                                                            CancellationToken cancel = {});
    QCoro::Task<ApiResponse<PolyPublicProfile>>
    fetchPublicProfileAsync(QString address, CancellationToken cancel = {});
};

} // namespace vexlane
