#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "base/Decimal.h"
#include "stock/StockPnl.h"
#include "stock/StockPositionLeg.h"

namespace vexlane {

/// A market's legs per runner: matched legs (own fills) and resting legs (the unmatched rest
/// of working orders). Folding them gives the profit if the runner wins or loses; `level`
/// gives the green-up result. A venue's book may derive and charge a fee on the hedge.
class StockPositionBook {
public:
    using LegMap = QHash<QString, QList<StockPositionLeg>>;

    StockPositionBook() = default;
    StockPositionBook(const StockPositionBook&) = default;
    StockPositionBook& operator=(const StockPositionBook&) = default;
    virtual ~StockPositionBook();

    LegMap& matched() { return m_matched; }
    const LegMap& matched() const { return m_matched; }
    LegMap& resting() { return m_resting; }
    const LegMap& resting() const { return m_resting; }

    /// The runner's matched legs folded from (0, 0).
    StockPnl held(const QString& runnerId) const;
    /// Matched legs from (0, 0), then resting legs, then `extra` (the runner's staged legs).
    StockPnl expected(const QString& runnerId, const QList<StockPositionLeg>& extra) const;
    /// The hedge result at `price`: the equal profit left on every outcome after closing the
    /// position there, less `fee`. `ifLose` when the price is 1 or less.
    Decimal level(const StockPnl& pnl, const Decimal& price) const;
    /// Fee charged on closing `amount` at `price`; 0 here.
    virtual Decimal fee(const Decimal& amount, const Decimal& price) const;
    /// What a back of `size` at `price` (above 1) wins, which a lay of it loses: size x
    /// (price - 1) here. `held` and `expected` fold their legs with it.
    virtual Decimal win(const Decimal& size, const Decimal& price) const;

    /// Adds every leg to `start` in order, then `extra` when given.
    static StockPnl fold(const QList<StockPositionLeg>& legs,
                         const std::optional<StockPositionLeg>& extra, StockPnl start);
    /// Adds one leg's effect. Legs of size 0 or less or price 1 or less are skipped.
    static void add(const StockPositionLeg& leg, Decimal& ifWin, Decimal& ifLose);
    /// Stores a copy of `legs` under the runner, or removes its entry when `legs` is empty.
    static void store(LegMap& map, const QString& runnerId, const QList<StockPositionLeg>& legs);
    /// The stored legs of the runner, or an empty list.
    static QList<StockPositionLeg> legs(const LegMap& map, const QString& runnerId);

private:
    /// `fold` with this book's `win`.
    StockPnl foldOwn(const QList<StockPositionLeg>& legs, StockPnl start) const;
    /// `add` of a leg that wins `win`.
    static void addLeg(const StockPositionLeg& leg, const Decimal& win, Decimal& ifWin,
                       Decimal& ifLose);

    LegMap m_matched;
    LegMap m_resting;
};

} // namespace vexlane
