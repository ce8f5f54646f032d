#pragma once

#include <optional>
#include <span>

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/docks/tables/TableColumn.h"
#include "app/docks/tables/TableEntry.h"
#include "app/docks/tables/TableRow.h"
#include "app/mvvm/ObjectListModel.h"

class QAbstractItemModel;

namespace vexlane {

/// One table of the automation workspace: fixed-width columns and rows of finished texts,
/// refreshed by handing sync() the whole list of entries. A row whose key stays keeps its
/// place in the list model (moved when the order changed) and its selection; only rows whose
/// texts changed are announced. UI thread only.
class TableModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the workspace view model")
    /// The rows, one list model for the table's whole life.
    Q_PROPERTY(QAbstractItemModel* rows READ rowsModel CONSTANT)
    /// The columns as a list of tableColumn values.
    Q_PROPERTY(QVariantList columns READ columnList NOTIFY columnsChanged)
    /// The sum of the column widths.
    Q_PROPERTY(double columnsWidth READ columnsWidth NOTIFY columnsChanged)
    /// Index of the selected row, -1 for none. Follows its row's key through syncs.
    Q_PROPERTY(int selectedRow READ selectedRow WRITE setSelectedRow NOTIFY selectedRowChanged)
    /// The key of the selected row (a TableKey), undefined for none.
    Q_PROPERTY(QVariant selectedKey READ selectedKeyValue NOTIFY selectedKeyChanged)

public:
    explicit TableModel(QList<TableColumn> columns, QObject* parent = nullptr);
    ~TableModel() override;

    const QList<TableColumn>& columns() const { return m_columns; }
    /// A different list lays every row out again with its texts kept (cut or padded with
    /// empty cells to the new column count); the same list does nothing.
    void setColumns(QList<TableColumn> columns);
    QVariantList columnList() const { return m_columnList; }
    double columnsWidth() const { return m_columnsWidth; }

    /// Makes the rows show `entries`, in their order. Keys should be distinct (a repeated key is
    /// skipped). Removes the rows whose key is gone (from the end), moves kept rows to their new
    /// place (one move each), gives a kept row new cells only when a text or width differs, and
    /// inserts new keys where they stand. An unchanged list signals nothing.
    void sync(std::span<const TableEntry> entries);

    const ObjectListModel<TableRow>& rows() const { return m_rows; }
    QAbstractItemModel* rowsModel();

    int selectedRow() const { return m_selectedRow; }
    /// Selects the row at `index`; an index outside the rows selects nothing. A change of
    /// key signals selectedKeyChanged, then selectedRowChanged.
    void setSelectedRow(int index);
    const std::optional<TableKey>& selectedKey() const { return m_selectedKey; }
    QVariant selectedKeyValue() const;

    /// The role numbers of the row model.
    int keyRole() const { return m_keyRole; }
    int cellsRole() const { return m_cellsRole; }

Q_SIGNALS:
    void columnsChanged();
    void selectedKeyChanged();
    void selectedRowChanged();

private:
    QList<TableCell> cellsOf(const QStringList& values) const;
    bool sameText(const QList<TableCell>& cells, const QStringList& values) const;
    /// Whether `entries` hold the keys of the rows, in the rows' order.
    bool sameKeys(std::span<const TableEntry> entries) const;
    /// Gives row `row` the cells of `values` unless it shows them already.
    void takeTexts(int row, const QStringList& values);
    void takeColumns(QList<TableColumn> columns);
    void relayOut();
    void select(std::optional<TableKey> key, int index);

    QList<TableColumn> m_columns;
    QVariantList m_columnList;
    double m_columnsWidth = 0;
    ObjectListModel<TableRow> m_rows;
    int m_keyRole = -1;
    int m_cellsRole = -1;
    std::optional<TableKey> m_selectedKey;
    int m_selectedRow = -1;
};

} // namespace vexlane
