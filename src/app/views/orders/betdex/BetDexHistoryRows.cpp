/*
 * Recognises BetDex fills by their dynamic type, makes nodes for them and derives what a group
 * shows from its trades. A group has two states: with a result on every trade it shows their sum
 * and no outcome lines, otherwise it shows one line per traded outcome. The lines are worked out
 * in two passes, first folding each outcome's trades, then combining the folded figures across
 * outcomes.
 */
#include "app/views/orders/betdex/BetDexHistoryRows.h"

#include <algorithm>

#include <QHash>

#include "app/views/orders/betdex/BetDexHistoryGroupViewModel.h"
#include "app/views/orders/betdex/BetDexHistoryTradeViewModel.h"
#include "betdex/stock/BetDexAccount.h"
#include "stock/StockPositionBook.h"

namespace vexlane {

namespace {

const betdex::BetDexTrade* betDexOf(const StockTradePtr& trade)
{
    return dynamic_cast<const betdex::BetDexTrade*>(trade.get());
}

/// The group's result if each traded outcome wins, in the order the outcomes were first
/// traded: the outcome's own winning figure plus the losing figures of every other one.
QList<BetDexExposureRow> outcomeLines(const QList<StockTradePtr>& trades)
{
    // The hashes keep no order, so this list carries the order of the lines.
    QList<QString> runners; // first appearance
    QHash<QString, QString> titles;
    QHash<QString, QList<StockPositionLeg>> legs;
    for (const StockTradePtr& trade : trades) {
        // A trade without an outcome id cannot be placed on a line and adds nothing to the
        // figures.
        if (!trade || trade->runnerId.isEmpty())
            continue;
        if (!titles.contains(trade->runnerId)) {
            runners.append(trade->runnerId);
            // The first trade met for an outcome fixes its title; the id stands in when that trade
            // has none.
            titles.insert(trade->runnerId,
                          trade->runnerTitle.isEmpty() ? trade->runnerId : trade->runnerTitle);
        }
        legs[trade->runnerId].append(
            StockPositionLeg{trade->side, trade->price, trade->size, trade->fee});
    }
    QHash<QString, StockPnl> held;
    Decimal loseTotal;
    // All losing figures must be summed before a line can be made, hence the second loop.
    for (const QString& runner : std::as_const(runners)) {
        const StockPnl pnl = StockPositionBook::fold(legs.value(runner), std::nullopt, StockPnl{});
        held.insert(runner, pnl);
        loseTotal = loseTotal + pnl.ifLose;
    }
    QList<BetDexExposureRow> lines;
    lines.reserve(runners.size());
    for (const QString& runner : std::as_const(runners)) {
        const StockPnl& pnl = held[runner];
        // Taking the outcome's own losing figure out of the total leaves those of the others. With
        // A at 10 if it wins and -5 if it loses, and B at 6 and -4, the total is -9: A's line is
        // 10 - 9 + 5 = 6, B's is 6 - 9 + 4 = 1.
        lines.append(BetDexExposureRow::of(titles.value(runner), pnl.ifWin + loseTotal - pnl.ifLose));
    }
    return lines;
}

} // namespace

bool BetDexHistoryRows::isBetDex(const QList<StockTradePtr>& trades)
{
    // The emptiness test is needed because all_of is true for an empty list.
    return !trades.isEmpty() && std::all_of(trades.cbegin(), trades.cend(), [](const auto& t) {
        return betDexOf(t) != nullptr;
    });
}

HistoryNodeViewModel* BetDexHistoryRows::createGroup(const QString& marketId,
                                                     const QTimeZone& zone, QObject* parent)
{
    return new BetDexHistoryGroupViewModel(marketId, zone, parent);
}

HistoryNodeViewModel* BetDexHistoryRows::createTrade(const QString& marketId,
                                                     const StockTrade& trade,
                                                     const QTimeZone& zone, QObject* parent)
{
    if (!dynamic_cast<const betdex::BetDexTrade*>(&trade))
        return nullptr;
    return new BetDexHistoryTradeViewModel(marketId, zone, parent);
}

void BetDexHistoryRows::fill(HistoryNodeViewModel& node, const QList<StockTradePtr>& trades)
{
    auto* group = qobject_cast<BetDexHistoryGroupViewModel*>(&node);
    if (!group)
        return;
    const auto sport = std::find_if(trades.cbegin(), trades.cend(), [](const StockTradePtr& t) {
        const betdex::BetDexTrade* trade = betDexOf(t);
        return trade && trade->sportId.has_value();
    });
    // The first trade that names a sport speaks for the group; if none does, the art already held
    // stays.
    if (sport != trades.cend())
        group->setSport(betDexOf(*sport)->sportId, betDexOf(*sport)->sportName);

    // One trade without a result keeps the whole group open. Results of 5 and -2 beside an open
    // trade give outcome lines; once the third reports 1, the total is 4.
    const bool settled =
        !trades.isEmpty() && std::all_of(trades.cbegin(), trades.cend(), [](const auto& t) {
            const betdex::BetDexTrade* trade = betDexOf(t);
            return trade && trade->profitLoss.has_value();
        });
    if (settled) {
        Decimal total;
        // Both dereferences rely on the settled check above, which found a BetDex trade with a
        // result in every entry.
        for (const StockTradePtr& trade : trades)
            total = total + *betDexOf(trade)->profitLoss;
        group->setIsSettled(true);
        group->setSettlement(total, total);
        group->setExposures({});
        return;
    }
    group->setIsSettled(false);
    group->setExposures(outcomeLines(trades));
}

void BetDexHistoryRows::addSettlement(QString& reading, const StockTrade& trade)
{
    const auto* bet = dynamic_cast<const betdex::BetDexTrade*>(&trade);
    if (!bet || !bet->profitLoss)
        return;
    // A result of zero still adds text, so settling at nothing also changes the signature.
    reading += u'=';
    reading += bet->profitLoss->toString();
}

} // namespace vexlane
