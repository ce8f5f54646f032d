#pragma once

// The Betfair rows of the account views: positions with their per-runner exposure, settled
// trades with profit and commission, and the names of a market they are titled with.

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "base/Decimal.h"
#include "stock/StockAccountRecords.h"

namespace vexlane {

/// One runner of a Betfair position.
struct BetfairExposure {
    QString runnerId; ///< market id, "/", selection id
    QString title;    ///< runner name, the selection id when unnamed
    Decimal amount;   ///< profit or loss of the market position if this runner wins
    Decimal backStake;
    Decimal backPrice; ///< matched-size-weighted average of the back bets
    Decimal layStake;
    Decimal layPrice;
    /// False when Betfair's profit of the market could not be read, or could not be told
    /// apart between the lines of the selection: `amount` is then no figure at all, not a
    /// flat book.
    bool amountKnown = true;
    /// The runner's line: a selection listed under several handicaps has one row per line.
    Decimal handicap;

    QString toString() const;
    friend bool operator==(const BetfairExposure&, const BetfairExposure&) = default;
};

/// One runner of a market by name: selection id and handicap together name it.
struct BetfairRunnerName {
    QString name;
    qint64 selectionId = 0;
    Decimal handicap;

    friend bool operator==(const BetfairRunnerName&, const BetfairRunnerName&) = default;
};

/// The names of one market, for position rows.
struct BetfairMarketNames {
    QString market;
    QString event;
    std::optional<QString> sportId;
    std::optional<QString> sportName;
    std::optional<QDateTime> startAt;
    /// The runners in Betfair's sort order.
    QList<BetfairRunnerName> runners;

    QString toString() const;
    friend bool operator==(const BetfairMarketNames&, const BetfairMarketNames&) = default;
};

size_t qHash(const BetfairExposure& r, size_t seed = 0) noexcept;

/// One Betfair position: a whole market (runnerId empty), its exposure per runner. Betfair
/// positions carry no value or profit of their own (valueKnown and pnlKnown false).
struct BetfairPosition : StockPosition {
    QList<BetfairExposure> exposures;
    std::optional<QString> sportId;
    std::optional<QString> sportName;
};

/// One settled bet.
struct BetfairTrade : StockTrade {
    std::optional<QString> sportId;
    std::optional<QString> sportName;
    std::optional<Decimal> profit; ///< settled profit, negative for a loss
    Decimal commission;            ///< commission of the bet's market; 0 when not known
};

} // namespace vexlane
