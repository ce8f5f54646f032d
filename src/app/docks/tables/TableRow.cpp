/*
 * Reads a row's key and cells out as QVariants for the list model, wrapping each cell singly so
 * that the cells arrive as a plain QVariantList.
 */
#include "app/docks/tables/TableRow.h"

#include <QVariant>

namespace vexlane {

QList<ListRole<TableRow>> TableRow::listRoles()
{
    return {{"key", [](const TableRow& r) { return QVariant::fromValue(r.key); }},
            {"cells", [](const TableRow& r) {
                 QVariantList out;
                 out.reserve(r.cells.size());
                 for (const TableCell& cell : r.cells)
                     out.append(QVariant::fromValue(cell));
                 return QVariant(out);
             }}};
}

} // namespace vexlane
