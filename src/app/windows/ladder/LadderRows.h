#pragma once

#include <optional>

#include "app/mvvm/ObjectListModel.h"
#include "app/windows/ladder/LadderPriceRow.h"

namespace vexlane {

/// The rungs of one ladder column, highest price first. Each setter writes one value of one
/// rung and announces exactly the roles that go with the change (nothing when the value is
/// the held one). Many writes go inside one Batch in ExactRoles mode, so that a redraw
/// signals once per run of rungs that changed alike:
/// \code
/// ObjectListModelBase::Batch batch(rows, ObjectListModelBase::Batch::ExactRoles);
/// rows.setBackSize(row, size);
/// \endcode
/// Rows outside the list are ignored.
class LadderRows : public ObjectListModel<LadderPriceRow> {
public:
    using ObjectListModel::ObjectListModel;

    bool setBackSize(int row, const Decimal& v) { return edit(row, &Row::setBackSize, v); }
    bool setLaySize(int row, const Decimal& v) { return edit(row, &Row::setLaySize, v); }
    bool setBackBar(int row, double v) { return edit(row, &Row::setBackBar, v); }
    bool setLayBar(int row, double v) { return edit(row, &Row::setLayBar, v); }
    bool setOwnBack(int row, const Decimal& v) { return edit(row, &Row::setOwnBack, v); }
    bool setOwnLay(int row, const Decimal& v) { return edit(row, &Row::setOwnLay, v); }
    bool setOwnBackOrderId(int row, const std::optional<QString>& v)
    {
        return edit(row, &Row::setOwnBackOrderId, v);
    }
    bool setOwnLayOrderId(int row, const std::optional<QString>& v)
    {
        return edit(row, &Row::setOwnLayOrderId, v);
    }
    bool setIsLastTraded(int row, bool v) { return edit(row, &Row::setIsLastTraded, v); }
    bool setIsDropTarget(int row, bool v) { return edit(row, &Row::setIsDropTarget, v); }
    bool setIsMoving(int row, bool v) { return edit(row, &Row::setIsMoving, v); }
    bool setBackMatched(int row, const Decimal& v) { return edit(row, &Row::setBackMatched, v); }
    bool setLayMatched(int row, const Decimal& v) { return edit(row, &Row::setLayMatched, v); }
    bool setTraded(int row, const Decimal& v) { return edit(row, &Row::setTraded, v); }
    bool setTradedBar(int row, double v) { return edit(row, &Row::setTradedBar, v); }
    bool setGreen(int row, const std::optional<Decimal>& v) { return edit(row, &Row::setGreen, v); }

private:
    using Row = LadderPriceRow;

    template <typename V, typename Arg>
    bool edit(int row, RoleMask (Row::*setter)(Arg), const V& value)
    {
        if (row < 0 || row >= count())
            return false;
        const RoleMask roles = (rowAt(row).*setter)(value);
        if (roles == 0)
            return false;
        rowRolesChanged(row, roles);
        return true;
    }
};

} // namespace vexlane
