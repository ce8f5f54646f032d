#include "app/views/orders/betdex/BetDexOpenOrderRows.h"

#include "app/views/orders/OpenOrderRowViewModel.h"

namespace vexlane {

OpenOrderRowViewModel* BetDexOpenOrderRows::create(const StockOrder&, const QTimeZone&, QObject*)
{
    return nullptr;
}

QList<TreeNode*> BetDexOpenOrderRows::group(const QList<OpenOrderRowViewModel*>& rows)
{
    return {rows.cbegin(), rows.cend()};
}

} // namespace vexlane
