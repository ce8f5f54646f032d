#pragma once

// Records that the adapters raise through IStock's signals: price, order and game changes.
// Plain data, no behaviour.

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "base/Decimal.h"
#include "stock/StockEnums.h"
#include "stock/StockGameRecords.h"

namespace vexlane {

class StockLadder;

/// One book level to set. Side 0 is the back side (resting backers' offers: the prices at
/// which one can lay), any other value the lay side (the prices at which one can back).
struct StockPriceLevel {
    QString runnerId;
    qint32 side = 0;
    Decimal price;
    Decimal size; ///< 0 or less removes the level
};

/// Traded volume of one runner at one price.
struct StockTradedLevel {
    QString runnerId;
    Decimal price;
    Decimal size; ///< total matched at that price
};

/// The last traded price of one runner.
struct StockLastTrade {
    QString runnerId;
    StockSide side = StockSide::Back; ///< Back where the venue does not say
    Decimal price;
    Decimal size;                     ///< 0 where the venue does not say
};

/// The market's tick ladder changed.
struct StockTickChange {
    QString runnerId; ///< the outcome whose tick size changed
    std::shared_ptr<const StockLadder> ladder;
};

/// One update of one market.
struct StockPriceUpdate {
    QString marketId;
    QList<StockPriceLevel> levels;
    std::optional<StockLastTrade> lastTrade;
    QList<StockTradedLevel> traded;
    std::optional<StockTickChange> tickChange;
    /// The levels replace the books of the runners they name.
    bool isSnapshot = false;
    std::optional<QDateTime> publishedAt; ///< the venue's time stamp of the change
    std::optional<StockMarketState> state;
    std::optional<bool> inPlay;
    std::optional<qint32> delay; ///< bet delay in seconds
};

/// One fill of an own order, carried by StockOrderUpdate.
struct StockOrderTrade {
    QString id;
    bool feeKnown = true; ///< false where the fee is not known at fill time
    bool isMaker = false;
    std::optional<StockSide> side;
    Decimal price;
    Decimal size;
    Decimal fee;
    std::optional<QDateTime> time;
};

/// A change of one own order.
struct StockOrderUpdate {
    QString id;
    QString marketId;
    QString runnerId;
    /// The new fill when the change added one; otherwise empty or, from a re-read of a whole
    /// book, the fills already known for the order.
    QList<StockOrderTrade> fills;
    StockOrderStatus status = StockOrderStatus::Pending;
    std::optional<StockSide> side;
    Decimal price;
    Decimal size;
    Decimal remaining; ///< unmatched size after the change
    /// Matched size of the order after the change as the venue counts it; absent where the
    /// change does not say.
    std::optional<Decimal> matched;
    /// Trade ids of fills reported earlier on this order (in an update's `fills`) that the
    /// venue has taken back: they are matched no more. Each id is told once, in the update
    /// that carries the order's figures after the withdrawal (see IStock::orderUpdated).
    QStringList withdrawn;
    /// Whether the venue keeps the order's unmatched part when the market turns in play;
    /// absent where the change does not say.
    std::optional<bool> keepInPlay;
};

/// A live-score change of one game (event).
struct StockGameUpdate {
    QString gameId; ///< the venue's event id of the game
    std::optional<QString> league;
    QString homeName;
    QString awayName;
    std::optional<QString> summary;  ///< one-line score summary
    std::optional<QString> kindName; ///< "Football" or "Tennis"; absent for other kinds
    std::optional<QString> period;
    std::optional<QString> elapsed;
    std::optional<StockGameBoard> board; ///< absent where the adapter has no board data
    bool isLive = false;                 ///< neither not started nor finished
    bool isFinished = false;
    std::optional<qint32> homeScore; ///< absent for tennis
    std::optional<qint32> awayScore;
    std::optional<QDateTime> finishedAt;
};

} // namespace vexlane

Q_DECLARE_METATYPE(vexlane::StockPriceUpdate)
Q_DECLARE_METATYPE(vexlane::StockOrderUpdate)
Q_DECLARE_METATYPE(vexlane::StockGameUpdate)
