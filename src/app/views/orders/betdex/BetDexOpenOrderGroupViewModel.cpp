/*
 * Presents a market as an order row by handing the base class a made-up order built from the lead.
 * The node starts expanded and without rows; BetDexOpenOrderRows::group() hangs the orders under
 * it afterwards.
 */
#include "app/views/orders/betdex/BetDexOpenOrderGroupViewModel.h"

#include "stock/StockOrderRecords.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// The order a node stands for: its market, the lead's time, nothing to buy or sell.
StockOrder nodeOrder(const BetDexOpenOrderRowViewModel& lead)
{
    StockOrder order;
    // The prefix marks the id as a market's, apart from the orders' own ids.
    order.id = u"market:"_s + lead.marketId();
    order.marketId = lead.marketId();
    order.side = StockSide::Back;
    order.placedAt = lead.at();
    return order;
}

} // namespace

BetDexOpenOrderGroupViewModel::BetDexOpenOrderGroupViewModel(BetDexOpenOrderRowViewModel& lead)
    : OpenOrderRowViewModel(OrdersRowKind::BetDexOpenOrderGroup, nodeOrder(lead), lead.zone(),
                            nullptr),
      m_lead(&lead)
{
    setIsExpanded(true);
}

BetDexOpenOrderGroupViewModel::~BetDexOpenOrderGroupViewModel() = default;

QList<OpenOrderRowViewModel*> BetDexOpenOrderGroupViewModel::rows() const
{
    QList<OpenOrderRowViewModel*> out;
    out.reserve(childCount());
    // The unchecked cast holds as long as the node's children are all open order rows, which is
    // what group() puts there.
    for (TreeNode* child : childNodes())
        out.append(static_cast<OpenOrderRowViewModel*>(child));
    return out;
}

} // namespace vexlane
