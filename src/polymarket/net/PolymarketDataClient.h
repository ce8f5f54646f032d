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
#include "polymarket/net/PolymarketPublicClient.h"

namespace vexlane {

/// Client of the venue's public data service: a market's trade tape and a user's open and
/// closed positions. One request per call; failures carry the service's "error" or
/// "message" text, no code.
class PolymarketDataClient : public PolymarketPublicClient {
public:
    /// `baseUri` is the data service's address (PolymarketHosts::data()).
    PolymarketDataClient(QNetworkAccessManager* http, QString baseUri, Logger logger,
                         std::chrono::milliseconds timeout = {}, Clock& clock = Clock::system(),
                         ApiMeter& meter = ApiMeter::instance());
    ~PolymarketDataClient() override;

    /// Taker trades of a market, newest first, one page.
    QCoro::Task<ApiResponse<QList<PolyTrade>>>
    fetchTradesAsync(QString market, qint32 limit, qint32 offset, CancellationToken cancel = {});
    /// A user's open positions, largest current value first.
    QCoro::Task<ApiResponse<QList<PolyPosition>>>
    fetchPositionsAsync(QString user, qint32 limit, CancellationToken cancel = {});
    /// A user's closed positions, latest first.
    QCoro::Task<ApiResponse<QList<PolyClosedPosition>>>
    fetchClosedPositionsAsync(QString user, qint32 limit, CancellationToken cancel = {});
};

} // namespace vexlane
