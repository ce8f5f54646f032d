#pragma once

#include <QList>
#include <QTimeZone>

class QObject;

namespace vexlane {

class OpenOrderRowViewModel;
class TreeNode;
struct StockOrder;

/// Makes the Open rows of BetDex orders and gathers them under one node per market; every
/// other order gets the plain row and stays at the top level.
class BetDexOpenOrderRows {
public:
    /// A BetDex row for `order`, owned by `parent`; null for an order of another exchange.
    static OpenOrderRowViewModel* create(const StockOrder& order, const QTimeZone& zone,
                                         QObject* parent);
    /// The top-level items for `rows`, in order: rows of other exchanges as they are,
    /// BetDex rows under a node of their market. The caller takes over nodes made here.
    static QList<TreeNode*> group(const QList<OpenOrderRowViewModel*>& rows);
};

} // namespace vexlane
