#include "app/mvvm/ObjectListModelBase.h"

#include <algorithm>

namespace vexlane {

ObjectListModelBase::ObjectListModelBase(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent)
{
    for (int i = 0; i < roles.size(); ++i)
        m_roleNames.insert(Qt::UserRole + 1 + i, roles[i]);
}

ObjectListModelBase::Batch::~Batch()
{
    if (--m_model->m_batchDepth == 0)
        m_model->flushChanges();
}

int ObjectListModelBase::roleId(QByteArrayView name) const
{
    for (auto it = m_roleNames.cbegin(); it != m_roleNames.cend(); ++it)
        if (it.value() == name)
            return it.key();
    return -1;
}

void ObjectListModelBase::rowChanged(int row, const QList<int>& roles)
{
    if (row < 0 || row >= rowCount())
        return;
    if (m_batchDepth == 0) {
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at, roles);
        return;
    }
    m_dirtyRows.push_back(row);
    if (roles.isEmpty()) {
        m_dirtyAllRoles = true;
    } else if (!m_dirtyAllRoles) {
        for (int role : roles)
            if (!m_dirtyRoles.contains(role))
                m_dirtyRoles.append(role);
    }
}

void ObjectListModelBase::flushChanges()
{
    if (m_dirtyRows.empty())
        return;
    std::sort(m_dirtyRows.begin(), m_dirtyRows.end());
    m_dirtyRows.erase(std::unique(m_dirtyRows.begin(), m_dirtyRows.end()), m_dirtyRows.end());
    std::sort(m_dirtyRoles.begin(), m_dirtyRoles.end());
    const int count = rowCount();
    if (2 * m_dirtyRows.size() > size_t(count)) {
        emitRun(0, count - 1);
    } else {
        size_t start = 0;
        for (size_t i = 0; i < m_dirtyRows.size(); ++i) {
            if (i + 1 < m_dirtyRows.size() && m_dirtyRows[i + 1] == m_dirtyRows[i] + 1)
                continue;
            emitRun(m_dirtyRows[start], m_dirtyRows[i]);
            start = i + 1;
        }
    }
    m_dirtyRows.clear();
    m_dirtyRoles.clear();
    m_dirtyAllRoles = false;
}

void ObjectListModelBase::emitRun(int first, int last)
{
    Q_EMIT dataChanged(index(first), index(last), m_dirtyAllRoles ? QList<int>() : m_dirtyRoles);
}

} // namespace vexlane
