/*
 * Turns BetDex orders into rows with their sport set, then gathers such rows by market. Grouping
 * is one pass that collects each market's rows beside its node, followed by a sort and the
 * handover of the rows to their nodes.
 */
#include "app/views/orders/betdex/BetDexOpenOrderRows.h"

#include <algorithm>

#include <QHash>

#include "app/views/orders/betdex/BetDexOpenOrderGroupViewModel.h"
#include "app/views/orders/betdex/BetDexOpenOrderRowViewModel.h"
#include "betdex/stock/BetDexOrder.h"

namespace vexlane {

OpenOrderRowViewModel* BetDexOpenOrderRows::create(const StockOrder& order, const QTimeZone& zone,
                                                   QObject* parent)
{
    const auto* betDex = dynamic_cast<const betdex::BetDexOrder*>(&order);
    if (!betDex)
        return nullptr;
    auto* row = new BetDexOpenOrderRowViewModel(order, zone, parent);
    // The sport is set before the row is returned, so the caller gets it with its art in place.
    row->setSport(betDex->sportId, betDex->sportName);
    return row;
}

QList<TreeNode*> BetDexOpenOrderRows::group(const QList<OpenOrderRowViewModel*>& rows)
{
    QList<TreeNode*> top;
    top.reserve(rows.size());
    QHash<QString, qsizetype> groupOf; // market id → index in `members`
    using Members = std::pair<BetDexOpenOrderGroupViewModel*, QList<OpenOrderRowViewModel*>>;
    QList<Members> members;
    for (OpenOrderRowViewModel* row : rows) {
        auto* betDex = qobject_cast<BetDexOpenOrderRowViewModel*>(row);
        if (!betDex) {
            top.append(row);
            continue;
        }
        auto found = groupOf.constFind(betDex->marketId());
        if (found == groupOf.cend()) {
            // The first row met becomes the lead and fixes the node's place at the top level; the
            // sort below changes neither.
            auto* node = new BetDexOpenOrderGroupViewModel(*betDex);
            found = groupOf.insert(betDex->marketId(), members.size());
            members.append(Members(node, {}));
            top.append(node);
        }
        members[*found].second.append(row);
    }
    // Newest first; rows without a time after every row with one, ties in their arrival.
    const auto newer = [](const OpenOrderRowViewModel* a, const OpenOrderRowViewModel* b) {
        // Two rows without a time compare as equal, which a valid sort order requires. Rows at
        // 10:00, none and 10:05 end up as 10:05, 10:00, none.
        if (!a->at() || !b->at())
            return a->at().has_value() && !b->at().has_value();
        return *a->at() > *b->at();
    };
    for (auto& [node, held] : members) {
        std::stable_sort(held.begin(), held.end(), newer);
        // Rows are handed over once, already sorted, so the node never holds them in arrival
        // order.
        node->replaceChildren({held.cbegin(), held.cend()});
    }
    return top;
}

} // namespace vexlane
