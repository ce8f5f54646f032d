#pragma once

#include <functional>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QVariant>

#include "app/mvvm/ObjectListModelBase.h"

namespace vexlane {

/// One role of a list row: the name QML delegates use and how the value is read.
template <typename Row> struct ListRole {
    QByteArray name;
    std::function<QVariant(const Row&)> get;
};

/// A list model over rows of type `Row`. The row type declares its roles once, as a static
/// `listRoles()` giving a QList<ListRole<Row>>; role numbers follow that order from
/// Qt::UserRole + 1.
/// \code
/// struct OrderRow {
///     QString id;
///     QString priceText;
///     static QList<ListRole<OrderRow>> listRoles()
///     {
///         return {{"orderId", [](const OrderRow& r) { return QVariant(r.id); }},
///                 {"priceText", [](const OrderRow& r) { return QVariant(r.priceText); }}};
///     }
/// };
/// \endcode
/// Rows may be values or pointers to view-model objects. A row edited in place through
/// rowAt() is announced with rowChanged(); many edits go inside a Batch.
template <typename Row> class ObjectListModel : public ObjectListModelBase {
public:
    explicit ObjectListModel(QObject* parent = nullptr)
        : ObjectListModelBase(names(roles()), parent)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const int i = role - (Qt::UserRole + 1);
        const QList<ListRole<Row>>& all = roles();
        if (i < 0 || i >= all.size())
            return {};
        return all[i].get(m_rows[index.row()]);
    }

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QList<Row>& rows() const { return m_rows; }
    const Row& at(int row) const { return m_rows[row]; }
    /// The row for editing in place; announce the edit with rowChanged().
    Row& rowAt(int row) { return m_rows[row]; }

    void append(Row row) { insert(count(), std::move(row)); }
    /// Inserts `row` before position `at` (count() appends).
    void insert(int at, Row row)
    {
        flushChanges();
        beginInsertRows({}, at, at);
        m_rows.insert(at, std::move(row));
        endInsertRows();
    }
    void remove(int at)
    {
        flushChanges();
        beginRemoveRows({}, at, at);
        m_rows.removeAt(at);
        endRemoveRows();
    }
    /// Moves the row at `from` so that it ends up at position `to`.
    void move(int from, int to)
    {
        if (from == to)
            return;
        flushChanges();
        // Qt names the destination as the row before which the moved row lands, counted
        // before the move.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        m_rows.move(from, to);
        endMoveRows();
    }
    /// Replaces every row at once (one model reset).
    void reset(QList<Row> rows)
    {
        flushChanges();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    /// Stores `row` at position `at` and announces it in `roles` (empty: all).
    void replace(int at, Row row, const QList<int>& roles = {})
    {
        m_rows[at] = std::move(row);
        rowChanged(at, roles);
    }

private:
    static const QList<ListRole<Row>>& roles()
    {
        static const QList<ListRole<Row>> all = Row::listRoles();
        return all;
    }
    static QList<QByteArray> names(const QList<ListRole<Row>>& all)
    {
        QList<QByteArray> out;
        out.reserve(all.size());
        for (const ListRole<Row>& r : all)
            out.append(r.name);
        return out;
    }

    QList<Row> m_rows;
};

} // namespace vexlane
