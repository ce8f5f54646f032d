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
};

} // namespace vexlane
