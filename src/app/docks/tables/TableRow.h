#pragma once

#include <QList>

#include "app/docks/tables/TableCell.h"
#include "app/docks/tables/TableKey.h"
#include "app/mvvm/ObjectListModel.h"

namespace vexlane {

/// One shown row of a workspace table: the key it stands for and exactly one cell per
/// column. Roles: `key` (the TableKey) and `cells` (a list of tableCell values).
struct TableRow {
    TableKey key;
    QList<TableCell> cells;

    static QList<ListRole<TableRow>> listRoles();

    /// In place, member by member: moving rows (QList::move) swaps them, and the key's own
    /// swap keeps the compiler from doubting a temporary key (see TableKey::swap).
    friend void swap(TableRow& a, TableRow& b) noexcept
    {
        a.key.swap(b.key);
        a.cells.swap(b.cells);
    }
};

} // namespace vexlane
