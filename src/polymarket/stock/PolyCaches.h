#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "polymarket/net/PolyBookRecords.h"
#include "polymarket/net/PolyCatalogueRecords.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "polymarket/stock/PolymarketLegs.h"

namespace vexlane {

struct PolyVenue;

/// What the Polymarket adapter remembers of the markets it met: the outcome legs of each
/// condition, its fee terms (read in the background when asked for and not stored; a market
/// the catalogue does not know is asked again after 5 minutes), and the order-book markets
/// kept for placements while the market channel follows their tick changes. UI thread only.
class PolyCaches : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kTermsRetryMs = 5 * 60'000;

    /// What the caches ask of their adapter.
    struct Hooks {
        /// Whether the market channel is up and carries the condition's changes.
        std::function<bool(const QString& conditionId)> followsTicks;
    };

    PolyCaches(PolyVenue& venue, Hooks hooks);
    PolyCaches(const PolyCaches&) = delete;
    PolyCaches& operator=(const PolyCaches&) = delete;
    ~PolyCaches() override;

    // ---- legs ----
    /// Keeps the tokens with an id as the condition's legs; nothing for an empty id or list.
    void remember(const QString& conditionId, const QList<ClobToken>& tokens);
    std::optional<PolymarketLegs> knownLegs(const QString& conditionId) const;

    // ---- fee terms ----
    /// The stored terms; the unknown terms (and a background read) when none are stored.
    MarketTerms terms(const QString& conditionId);
    void rememberTerms(const GammaMarket& market);
    /// Reads and stores the terms of conditions that have none, one after the other; a
    /// condition that missed within 5 minutes is left out. The first miss of a condition
    /// is logged. Once the adapter has ended it reads nothing more and ends quietly.
    QCoro::Task<void> warmTermsAsync(QStringList conditionIds, CancellationToken cancel);

    // ---- order terms ----
    /// The market kept for placements on `conditionId`; none unless the channel follows it.
    std::optional<ClobMarket> followedOrderTerms(const QString& conditionId) const;
    /// Keeps `market` when it has a tick strictly between 0 and 1 and the channel follows it.
    void keepOrderTerms(const QString& conditionId, const ClobMarket& market);
    /// A tick change of the channel: the kept market takes the new tick, or is forgotten
    /// without one strictly between 0 and 1.
    void changeTick(const QString& conditionId, const std::optional<Decimal>& tick);
    /// Forgets the market kept for `conditionId` (a refused order, a resolved market).
    void forgetOrderTerms(const QString& conditionId);
    /// Forgets every kept market: tick changes may pass unseen until the channel is up again.
    void forgetAllOrderTerms();

private:
    PolyVenue& m_venue;
    Hooks m_hooks;
    const Logger& m_logger;
    QHash<QString, PolymarketLegs> m_legs;
    QHash<QString, MarketTerms> m_terms;
    QHash<QString, QDateTime> m_termsMisses;
    /// Order-book markets kept for placements; emptied whenever the market channel is not up.
    QHash<QString, ClobMarket> m_orderTerms;
};

} // namespace vexlane
