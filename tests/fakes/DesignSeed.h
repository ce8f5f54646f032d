#pragma once

#include <memory>
#include <utility>

#include <QDateTime>
#include <QList>
#include <QString>

#include "base/Decimal.h"
#include "stock/StockLadder.h"
#include "stock/StockMarket.h"
#include "stock/StockStreamRecords.h"

namespace vexlane::fakes {

class FakeStock;

/// The sample market of tests, screens and benchmarks, raised through a FakeStock so that
/// it reaches a market window the way a venue's data does.
///
/// The sample market is a two-outcome market ("Yes" and "No") with venue-shaped ids on a
/// 99-tick ladder of the odds 1/p for p = 0.01 ... 0.99; its book is one-sided around 12.5
/// for "Yes" (the mirror image for "No"), and "Yes" holds a resting back order with two
/// fills. Seeding a window is two steps:
/// \code
/// StockMarketPtr market = DesignSeed::fill(stock);   // before the window attaches
/// await(window->onAttachedAsync());
/// DesignSeed::raise(stock, clock.utcNow());           // book, order and fills
/// \endcode
/// The wide market (any number of runners on a given ladder, a book around a different
/// price for each) serves the benchmarks and the many-runner screens.
class DesignSeed {
public:
    /// One (price, size) pair of a level list.
    using Pair = std::pair<Decimal, Decimal>;

    /// "0x" and 64 hexadecimal digits.
    static QString marketId();
    /// A decimal number of 75 digits: the outcome "Yes".
    static QString yesId();
    /// A decimal number of 77 digits: the outcome "No".
    static QString noId();

    /// A new ladder of the sample market: 1/p for p = 0.01 ... 0.99, each rounded to 6
    /// decimals with ties to even (99 ticks from 1.010101 to 100).
    static std::shared_ptr<const StockLadder> ladder();
    /// A new snapshot of the sample market: "Yes" back side 8 levels and lay side 64, "No"
    /// back side 64 and lay side 8, in that order.
    static StockPriceUpdate snapshot();
    /// Appends one level (runner, side, price, size) per pair, in the pairs' order.
    static void add(QList<StockPriceLevel>& levels, const QString& runnerId, qint32 side,
                    const QList<Pair>& pairs);
    /// A new sample market, open: "Yes" and "No" of the event "Design preview".
    static StockMarketPtr market();

    /// Puts a new sample market and its ladder into `stock`'s answers and returns the
    /// market (give it to the window).
    static StockMarketPtr fill(FakeStock& stock);
    /// Raises the sample book, then the resting back order "design-1" of "Yes" (12.5, 500,
    /// all of it remaining) with its fills "design-t1" (11.111111, 200) and "design-t2" (10,
    /// 100), both backs at `now`. After the window has attached.
    static void raise(FakeStock& stock, const QDateTime& now);

    /// Puts a market of `runners` runners ("w-1", "w-2", ...) on `ladder` into `stock`'s
    /// answers under `marketId` and returns it.
    static StockMarketPtr fillWide(FakeStock& stock, int runners,
                                   std::shared_ptr<const StockLadder> ladder,
                                   const QString& marketId = QStringLiteral("wide-1"));
    /// A snapshot of `market` on `ladder`: `depth` levels a side for each runner around a
    /// tick of its own (wideCentre), sizes varying by level. As the exchanges send a book,
    /// side 0 (the resting backs) lies above side 1 (the resting lays): the back side holds
    /// the higher prices, its best one tick above the best lay.
    static StockPriceUpdate wideSnapshot(const StockMarket& market, const StockLadder& ladder,
                                         int depth = 10);
    /// The same around the given ticks: runner i's best lay at the ladder index
    /// `bestLays[i]` (a runner past the list gets wideCentre's), its best back one tick above.
    static StockPriceUpdate wideSnapshot(const StockMarket& market, const StockLadder& ladder,
                                         int depth, const QList<qsizetype>& bestLays);
    /// The tick index below which a wide runner's back side starts (its best lay).
    static qsizetype wideCentre(const StockLadder& ladder, int runnerIndex, int depth);
};

} // namespace vexlane::fakes
