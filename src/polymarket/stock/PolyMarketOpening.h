#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "polymarket/stock/PolyMarketMap.h"
#include "polymarket/stock/PolymarketLegs.h"
#include "stock/StockLadder.h"
#include "stock/StockMarket.h"

namespace vexlane {

class PolyCaches;
struct PolyVenue;

/// Opens the venue's markets as markets of the model: a condition's market (its YES/NO pair
/// folded to the YES runner), or an event market whose runners are the event's YES/NO
/// markets. Remembers of each event it read its runners, title, game and liveness, and the
/// condition of each runner token; the legs and fee terms of the markets it meets go to the
/// caches. A read still waiting when the adapter ends throws ObjectDisposedException and asks
/// the venue nothing more. UI thread only.
class PolyMarketOpening : public QObject {
    Q_OBJECT

public:
    /// How long an event's liveness is taken as read.
    static constexpr qint64 kLivenessMs = 30'000;

    PolyMarketOpening(PolyVenue& venue, PolyCaches& caches);
    PolyMarketOpening(const PolyMarketOpening&) = delete;
    PolyMarketOpening& operator=(const PolyMarketOpening&) = delete;
    ~PolyMarketOpening() override;

    /// A condition's market, or an event market for an event id. Null when the venue has none.
    QCoro::Task<StockMarketPtr> getMarketAsync(QString marketId, CancellationToken cancel);
    /// The event's YES/NO markets as the runners of one market; null when they are not.
    QCoro::Task<StockMarketPtr> getEventMarketAsync(QString eventId, CancellationToken cancel);
    /// The ladder of the market's tick (an event's: of its first market); null without one.
    QCoro::Task<std::shared_ptr<const StockLadder>> getLadderAsync(QString marketId,
                                                                   CancellationToken cancel);
    /// The event's YES/NO markets as ordered runners, cached; nullopt when the event's
    /// markets are not runners of one market.
    QCoro::Task<std::optional<QList<PolyMarketMap::EventRunner>>>
    loadEventRunnersAsync(QString eventId, CancellationToken cancel);
    /// The remembered or freshly read outcome legs of a condition.
    QCoro::Task<std::optional<PolymarketLegs>> legsAsync(QString conditionId,
                                                         CancellationToken cancel);
    /// The condition a runner token belongs to, loading the event's runners when needed.
    QCoro::Task<std::optional<QString>> resolveRunnerMarketAsync(QString eventId, QString runnerId,
                                                                 CancellationToken cancel);

private:
    /// Whether the event is live; re-read at most every 30 s.
    QCoro::Task<bool> eventLiveAsync(QString eventId, CancellationToken cancel);

    PolyVenue& m_venue;
    PolyCaches& m_caches;
    QHash<QString, QString> m_runnerConditions; // runner token -> condition
    QHash<QString, QList<PolyMarketMap::EventRunner>> m_eventRunners;
    QHash<QString, QString> m_eventTitles;
    QHash<QString, QString> m_eventGames;
    QHash<QString, std::pair<bool, QDateTime>> m_eventLive;
};

} // namespace vexlane
