/*
 * Turns row changes into dataChanged signals, at once outside a Batch and collected inside one.
 * Merge mode gathers rows and roles in two separate lists, while exact mode keeps pairs of row and
 * role mask. The end of the outermost batch, or a flush before a structural change, sorts what was
 * collected, joins duplicates and signals runs of adjacent rows. Row numbers are stored as they
 * are, so the flush must come before rows move.
 */
#include "app/mvvm/ObjectListModelBase.h"

#include <algorithm>

namespace vexlane {

ObjectListModelBase::ObjectListModelBase(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent)
{
    // The position in the list fixes the role number: the first name gets Qt::UserRole + 1, the
    // role that roleBit(0) stands for.
    for (int i = 0; i < roles.size(); ++i)
        m_roleNames.insert(Qt::UserRole + 1 + i, roles[i]);
}

ObjectListModelBase::Batch::~Batch()
{
    // An inner batch only lowers the depth; its changes wait for the outermost one.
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
    if (m_batchDepth > 0 && m_exact) {
        RoleMask mask = roles.isEmpty() ? kAllRoles : 0;
        for (int role : roles) {
            const int index = role - (Qt::UserRole + 1);
            // A role without a bit widens the change to all roles: Qt::DisplayRole gives a
            // negative index, and Qt::UserRole + 65 gives 64, one past the last bit.
            mask |= index >= 0 && index < 64 ? roleBit(index) : kAllRoles;
        }
        addExact(row, mask);
        return;
    }
    if (m_batchDepth == 0) {
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at, roles);
        return;
    }
    // Duplicates are allowed here; flushChanges() removes them.
    m_dirtyRows.push_back(row);
    if (roles.isEmpty()) {
        m_dirtyAllRoles = true;
    } else if (!m_dirtyAllRoles) {
        for (int role : roles)
            if (!m_dirtyRoles.contains(role))
                m_dirtyRoles.append(role);
    }
}

void ObjectListModelBase::rowRolesChanged(int row, RoleMask roles)
{
    if (row < 0 || row >= rowCount() || roles == 0)
        return;
    if (m_batchDepth == 0) {
        const QModelIndex at = index(row);
        const QList<int> list = rolesOf(roles); // a copy: a receiver may change the cache
        Q_EMIT dataChanged(at, at, list);
        return;
    }
    if (m_exact) {
        addExact(row, roles);
        return;
    }
    m_dirtyRows.push_back(row);
    if (roles == kAllRoles) {
        m_dirtyAllRoles = true;
        return;
    }
    // Once one change covers all roles, single roles add nothing.
    if (m_dirtyAllRoles)
        return;
    for (int i = 0; i < 64; ++i) {
        const int role = Qt::UserRole + 1 + i;
        if ((roles & roleBit(i)) && !m_dirtyRoles.contains(role))
            m_dirtyRoles.append(role);
    }
}

void ObjectListModelBase::addExact(int row, RoleMask roles)
{
    // A writer usually sets all values of one row before the next: join them at once.
    if (!m_dirtyExact.empty() && m_dirtyExact.back().first == row)
        m_dirtyExact.back().second |= roles;
    else
        m_dirtyExact.emplace_back(row, roles);
}

const QList<int>& ObjectListModelBase::rolesOf(RoleMask mask)
{
    // Zero is also the cache's initial mask, so it is not taken as a hit.
    if (mask != 0 && mask == m_cachedMask)
        return m_cachedRoles;
    m_cachedMask = mask;
    if (mask == kAllRoles) {
        m_cachedRoles = QList<int>(); // the null list, as callers pass for "all roles"
        return m_cachedRoles;
    }
    m_cachedRoles.clear();
    for (int i = 0; i < 64; ++i)
        if (mask & roleBit(i))
            m_cachedRoles.append(Qt::UserRole + 1 + i);
    return m_cachedRoles;
}

void ObjectListModelBase::flushExact()
{
    // Work on a spare vector, so that a receiver that opens a batch of its own starts a
    // fresh collection; both keep their capacity from redraw to redraw.
    std::swap(m_dirtyExact, m_flushing);
    std::vector<std::pair<int, RoleMask>>& work = m_flushing;
    const auto byRow = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(work.begin(), work.end(), byRow)) // rows are mostly written in order
        std::sort(work.begin(), work.end(), byRow);
    // Join the changes of each row first, then cut runs where the row numbers or the roles
    // break.
    size_t rows = 0;
    // Compacts in place: after sorting, (3, a), (3, b), (4, a) becomes (3, a|b), (4, a). The write
    // position never passes the read position, so no unread entry is overwritten.
    for (size_t i = 0; i < work.size(); ++i) {
        if (rows > 0 && work[rows - 1].first == work[i].first)
            work[rows - 1].second |= work[i].second;
        else
            work[rows++] = work[i];
    }
    work.resize(rows);
    const int count = rowCount();
    size_t start = 0;
    for (size_t i = 0; i < rows; ++i) {
        // Rows 2 and 3 with mask 1 and row 4 with mask 2 give two signals, 2 to 3 and 4 to 4.
        const bool runGoesOn = i + 1 < rows && work[i + 1].first == work[i].first + 1 &&
                               work[i + 1].second == work[i].second;
        if (runGoesOn)
            continue;
        // Rows ascend within a run, so testing its last row covers the others.
        if (work[i].first < count) {
            const QList<int> roles = rolesOf(work[i].second); // a copy: see rowRolesChanged
            Q_EMIT dataChanged(index(work[start].first), index(work[i].first), roles);
        }
        start = i + 1;
    }
    work.clear();
}

void ObjectListModelBase::flushChanges()
{
    if (!m_dirtyExact.empty())
        flushExact();
    if (m_dirtyRows.empty())
        return;
    std::sort(m_dirtyRows.begin(), m_dirtyRows.end());
    m_dirtyRows.erase(std::unique(m_dirtyRows.begin(), m_dirtyRows.end()), m_dirtyRows.end());
    std::sort(m_dirtyRoles.begin(), m_dirtyRoles.end());
    const int count = rowCount();
    // With 10 rows, 6 changed rows give one signal for rows 0 to 9 (12 > 10), while 5 are still
    // signalled run by run.
    if (2 * m_dirtyRows.size() > size_t(count)) {
        emitRun(0, count - 1);
    } else {
        size_t start = 0;
        for (size_t i = 0; i < m_dirtyRows.size(); ++i) {
            // Rows 1, 2 and 5 give the runs 1 to 2 and 5 to 5.
            if (i + 1 < m_dirtyRows.size() && m_dirtyRows[i + 1] == m_dirtyRows[i] + 1)
                continue;
            emitRun(m_dirtyRows[start], m_dirtyRows[i]);
            start = i + 1;
        }
    }
    // Cleared after the signals, because emitRun() reads the collected roles.
    m_dirtyRows.clear();
    m_dirtyRoles.clear();
    m_dirtyAllRoles = false;
}

void ObjectListModelBase::emitRun(int first, int last)
{
    // An empty role list tells Qt's views that every role may have changed.
    Q_EMIT dataChanged(index(first), index(last), m_dirtyAllRoles ? QList<int>() : m_dirtyRoles);
}

} // namespace vexlane
