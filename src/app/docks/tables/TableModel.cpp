#include "app/docks/tables/TableModel.h"

#include <cstring>

#include <QSet>

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// QString equality (the same UTF-16 units; a null text equals an empty one) without a call
/// into the general comparison: a sync compares every cell of every row.
bool sameUnits(const QString& a, const QString& b)
{
    return a.size() == b.size() &&
           (a.isEmpty() || a.constData() == b.constData() ||
            std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

} // namespace

TableModel::TableModel(QList<TableColumn> columns, QObject* parent)
    : QObject(parent), m_rows(this), m_keyRole(m_rows.roleId("key")),
      m_cellsRole(m_rows.roleId("cells"))
{
    takeColumns(std::move(columns));
}

TableModel::~TableModel() = default;

QAbstractItemModel* TableModel::rowsModel()
{
    return &m_rows;
}

void TableModel::setColumns(QList<TableColumn> columns)
{
    if (columns == m_columns)
        return;
    takeColumns(std::move(columns));
    relayOut();
    Q_EMIT columnsChanged();
}

void TableModel::takeColumns(QList<TableColumn> columns)
{
    m_columns = std::move(columns);
    m_columnList.clear();
    m_columnList.reserve(m_columns.size());
    m_columnsWidth = 0;
    for (const TableColumn& column : m_columns) {
        m_columnList.append(QVariant::fromValue(column));
        m_columnsWidth += column.width;
    }
}

QList<TableCell> TableModel::cellsOf(const QStringList& values) const
{
    QList<TableCell> cells;
    cells.reserve(m_columns.size());
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        cells.append({i < values.size() ? values[i] : u""_s, m_columns[i].width});
    return cells;
}

bool TableModel::sameText(const QList<TableCell>& cells, const QStringList& values) const
{
    if (cells.size() != m_columns.size())
        return false;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // A null text equals an empty one, as a missing value is.
        if (i < values.size() ? !sameUnits(cells[i].text, values[i]) : !cells[i].text.isEmpty())
            return false;
        if (cells[i].width != m_columns[i].width)
            return false;
    }
    return true;
}

void TableModel::relayOut()
{
    ObjectListModelBase::Batch batch(m_rows);
    QStringList texts;
    for (int i = 0; i < m_rows.count(); ++i) {
        texts.clear();
        for (const TableCell& cell : m_rows.at(i).cells)
            texts.append(cell.text);
        m_rows.rowAt(i).cells = cellsOf(texts);
        m_rows.rowChanged(i, {m_cellsRole});
    }
}

bool TableModel::sameKeys(std::span<const TableEntry> entries) const
{
    if (qsizetype(entries.size()) != m_rows.count())
        return false;
    for (int i = 0; i < m_rows.count(); ++i) {
        if (m_rows.at(i).key != entries[size_t(i)].key)
            return false;
    }
    return true;
}

void TableModel::takeTexts(int row, const QStringList& values)
{
    if (sameText(m_rows.at(row).cells, values))
        return;
    m_rows.rowAt(row).cells = cellsOf(values);
    m_rows.rowChanged(row, {m_cellsRole});
}

void TableModel::sync(std::span<const TableEntry> entries)
{
    // The usual refresh names the shown rows in their order: only texts can differ, and
    // the selection stays where it is.
    if (sameKeys(entries)) {
        ObjectListModelBase::Batch batch(m_rows);
        for (int i = 0; i < m_rows.count(); ++i)
            takeTexts(i, entries[size_t(i)].values);
        return;
    }

    QSet<TableKey> keys;
    keys.reserve(qsizetype(entries.size()));
    for (const TableEntry& entry : entries)
        keys.insert(entry.key);

    int selected = -1;
    {
        ObjectListModelBase::Batch batch(m_rows);
        for (int i = m_rows.count() - 1; i >= 0; --i) {
            if (!keys.contains(m_rows.at(i).key))
                m_rows.remove(i);
        }
        QSet<TableKey> shown;
        shown.reserve(m_rows.count());
        for (const TableRow& row : m_rows.rows())
            shown.insert(row.key);

        // `keys` keeps the keys not yet placed: a repeated key (a caller's fault) is skipped
        // instead of placing a second row with the same key.
        int at = 0;
        for (const TableEntry& entry : entries) {
            if (!keys.remove(entry.key))
                continue;
            if (m_selectedKey && entry.key == *m_selectedKey)
                selected = at;
            if (!shown.contains(entry.key)) {
                m_rows.insert(at++, TableRow{entry.key, cellsOf(entry.values)});
                continue;
            }
            // Rows before `at` are placed, so a shown key's row is at `at` or after it.
            if (m_rows.at(at).key != entry.key) {
                int from = at + 1;
                while (m_rows.at(from).key != entry.key)
                    ++from;
                m_rows.move(from, at);
            }
            takeTexts(at++, entry.values);
        }
    } // the batch announces its row changes before the selection moves
    if (m_selectedKey)
        select(selected >= 0 ? m_selectedKey : std::nullopt, selected);
}

void TableModel::setSelectedRow(int index)
{
    if (index < 0 || index >= m_rows.count())
        select(std::nullopt, -1);
    else
        select(m_rows.at(index).key, index);
}

void TableModel::select(std::optional<TableKey> key, int index)
{
    const bool keyChanged = key != m_selectedKey;
    const bool rowChanged = index != m_selectedRow;
    m_selectedKey = std::move(key);
    m_selectedRow = index;
    if (keyChanged)
        Q_EMIT selectedKeyChanged();
    if (keyChanged || rowChanged)
        Q_EMIT selectedRowChanged();
}

QVariant TableModel::selectedKeyValue() const
{
    return m_selectedKey ? QVariant::fromValue(*m_selectedKey) : QVariant();
}

} // namespace vexlane
