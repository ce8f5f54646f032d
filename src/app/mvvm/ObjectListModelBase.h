#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>

namespace vexlane {

/// What every ObjectListModel shares, whatever its row type: role names and the batching of
/// row changes. Not used on its own.
class ObjectListModelBase : public QAbstractListModel {
public:
    /// Collects rowChanged() calls until the scope ends, then signals them: one dataChanged
    /// over all rows when more than half of the rows changed, otherwise one per run of
    /// adjacent changed rows. Scopes nest; the outermost one signals.
    class Batch {
    public:
        explicit Batch(ObjectListModelBase& model) : m_model(&model) { ++m_model->m_batchDepth; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ObjectListModelBase* m_model;
    };

    QHash<int, QByteArray> roleNames() const override { return m_roleNames; }
    /// The role number of `name`, or -1 when the row type has no such role.
    int roleId(QByteArrayView name) const;

    /// Row `row` changed in `roles` (empty: in every role). Inside a Batch the signal waits
    /// for the end of the batch.
    void rowChanged(int row, const QList<int>& roles = {});

protected:
    explicit ObjectListModelBase(QList<QByteArray> roles, QObject* parent);
    /// Signals what the current batch collected; a structural change calls it first so
    /// that the collected row numbers still mean the rows they meant.
    void flushChanges();

private:
    void emitRun(int first, int last);

    QHash<int, QByteArray> m_roleNames;
    int m_batchDepth = 0;
    std::vector<int> m_dirtyRows;
    QList<int> m_dirtyRoles;
    bool m_dirtyAllRoles = false;
};

} // namespace vexlane
