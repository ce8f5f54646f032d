#pragma once

#include <utility>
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
    /// Roles as bits: bit i stands for role Qt::UserRole + 1 + i (the row type's i-th role).
    /// kAllRoles stands for every role.
    using RoleMask = quint64;
    static constexpr RoleMask kAllRoles = ~RoleMask(0);
    /// The bit of the row type's role at position `index` (0 for the first role).
    static constexpr RoleMask roleBit(int index) { return RoleMask(1) << index; }

    /// Collects rowChanged() calls until the scope ends, then signals them. Scopes nest; the
    /// outermost one signals, in the mode it was opened with.
    class Batch {
    public:
        enum Mode {
            /// The roles of all changed rows are joined: one dataChanged over all rows when
            /// more than half of the rows changed, otherwise one per run of adjacent rows.
            MergeRoles,
            /// Every row keeps its own roles: one dataChanged per run of adjacent rows that
            /// changed in the same roles. For rows whose cells change one by one (a ladder),
            /// so that a view redraws only what changed.
            ExactRoles,
        };
        explicit Batch(ObjectListModelBase& model, Mode mode = MergeRoles) : m_model(&model)
        {
            if (m_model->m_batchDepth++ == 0)
                m_model->m_exact = mode == ExactRoles;
        }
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
    /// rowChanged() with the roles as bits: allocates nothing while a batch is open (the
    /// role list is built once per signalled run).
    void rowRolesChanged(int row, RoleMask roles);

protected:
    explicit ObjectListModelBase(QList<QByteArray> roles, QObject* parent);
    /// Signals what the current batch collected; a structural change calls it first so
    /// that the collected row numbers still mean the rows they meant.
    void flushChanges();

private:
    void emitRun(int first, int last);
    void addExact(int row, RoleMask roles);
    void flushExact();
    /// The role list of `mask`; the last one is kept, since adjacent runs often share it.
    const QList<int>& rolesOf(RoleMask mask);

    QHash<int, QByteArray> m_roleNames;
    int m_batchDepth = 0;
    std::vector<int> m_dirtyRows;
    QList<int> m_dirtyRoles;
    bool m_dirtyAllRoles = false;
    // Exact mode: each change with its roles, merged per row at the flush.
    bool m_exact = false;
    std::vector<std::pair<int, RoleMask>> m_dirtyExact;
    std::vector<std::pair<int, RoleMask>> m_flushing;
    RoleMask m_cachedMask = 0;
    QList<int> m_cachedRoles;
};

} // namespace vexlane
