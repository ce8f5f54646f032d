#pragma once

#include <QStringList>

#include "app/docks/tables/TableKey.h"

namespace vexlane {

/// One row handed to TableModel::sync: its key and its cell texts in column order. Fewer
/// texts than columns leave the last cells empty; texts beyond the last column are ignored.
struct TableEntry {
    TableKey key;
    QStringList values;

    friend bool operator==(const TableEntry&, const TableEntry&) = default;
};

} // namespace vexlane
