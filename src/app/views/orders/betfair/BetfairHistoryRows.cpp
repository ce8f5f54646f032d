/*
 * Makes and fills the trade history's rows for Betfair bets, which are told from other trades by
 * their runtime type. A filled group takes its sport from the first bet that names one, and its
 * net result from the profits of its bets less one commission.
 */
#include "app/views/orders/betfair/BetfairHistoryRows.h"

#include <algorithm>

#include "app/views/orders/betfair/BetfairHistoryGroupViewModel.h"
#include "app/views/orders/betfair/BetfairHistoryTradeViewModel.h"
#include "betfair/stock/BetfairPositionRecords.h"

namespace vexlane {

bool BetfairHistoryRows::isBetfair(const QList<StockTradePtr>& trades)
{
    // all_of is true for an empty list, so that case is refused first.
    return !trades.isEmpty() && std::all_of(trades.cbegin(), trades.cend(), [](const auto& t) {
        return dynamic_cast<const BetfairTrade*>(t.get()) != nullptr;
    });
}

HistoryNodeViewModel* BetfairHistoryRows::createGroup(const QString& marketId,
                                                      const QTimeZone& zone, QObject* parent)
{
    return new BetfairHistoryGroupViewModel(marketId, zone, parent);
}

HistoryNodeViewModel* BetfairHistoryRows::createTrade(const QString& marketId,
                                                      const StockTrade& trade,
                                                      const QTimeZone& zone, QObject* parent)
{
    if (!dynamic_cast<const BetfairTrade*>(&trade))
        return nullptr;
    return new BetfairHistoryTradeViewModel(marketId, zone, parent);
}

void BetfairHistoryRows::fill(HistoryNodeViewModel& node, const QList<StockTradePtr>& trades)
{
    auto* group = qobject_cast<BetfairHistoryGroupViewModel*>(&node);
    if (!group)
        return;
    QList<const BetfairTrade*> bets;
    bets.reserve(trades.size());
    for (const StockTradePtr& trade : trades) {
        if (const auto* bet = dynamic_cast<const BetfairTrade*>(trade.get()))
            bets.append(bet);
    }
    // When no bet has a sport id, the group keeps the sport it already shows.
    const auto sport = std::find_if(bets.cbegin(), bets.cend(),
                                    [](const BetfairTrade* bet) { return bet->sportId.has_value(); });
    if (sport != bets.cend())
        group->setSport((*sport)->sportId, (*sport)->sportName);

    // One bet without a profit keeps the whole group unsettled. An empty list counts as unsettled
    // too, which is what makes bets.first() below valid.
    const bool settled =
        !bets.isEmpty() && std::all_of(bets.cbegin(), bets.cend(), [](const BetfairTrade* bet) {
            return bet->profit.has_value();
        });
    if (!settled) {
        group->setIsSettled(false);
        return;
    }
    // Profits of 10 and -4 with a commission of 0.30 on the first bet give 10 - 4 - 0.30 = 5.70.
    Decimal net;
    for (const BetfairTrade* bet : bets)
        net = net + *bet->profit;
    // The commission is the market's: it is charged once, not once per bet.
    net = net - bets.first()->commission;
    group->setIsSettled(true);
    group->setSettlement(net, net);
}

void BetfairHistoryRows::addSettlement(QString& reading, const StockTrade& trade)
{
    const auto* bet = dynamic_cast<const BetfairTrade*>(&trade);
    if (!bet || !bet->profit)
        return;
    // Profit and commission go in as two separate figures, not as their difference; an unsettled
    // bet adds nothing.
    reading += u'=';
    reading += bet->profit->toString();
    reading += u'-';
    reading += bet->commission.toString();
}

} // namespace vexlane
