/*
 * Shows a tree as a flat list: each visible node becomes a row with its depth, in the order it is
 * read from top to bottom, and the root itself has no row. The tree reports changes to the model
 * as its observer. A change outside a batch refreshes the rows below one node; inside a batch it
 * only sets a flag, and the end of the outermost batch collects everything anew. Both ways end in
 * splice(), which compares old and new rows and tells the view about the part that differs.
 */
#include "app/views/markets/TreeListModel.h"

namespace vexlane {

TreeListModel::Batch::Batch(TreeListModel& model) : m_model(&model)
{
    ++m_model->m_batchDepth;
}

// Batches nest: only the one that brings the depth back to 0 rebuilds, and only if something
// changed. The model must outlive the batch.
TreeListModel::Batch::~Batch()
{
    if (--m_model->m_batchDepth == 0 && m_model->m_dirty)
        m_model->rebuild();
}

TreeListModel::TreeListModel(QObject* parent) : QAbstractListModel(parent) {}

TreeListModel::~TreeListModel()
{
    // The tree is not owned and may live on, so it must stop reporting to this model.
    detachRoot();
}

void TreeListModel::setRoot(TreeNode* root)
{
    detachRoot();
    beginResetModel();
    m_root = root;
    m_rows.clear();
    // The rows are collected afresh here, so an open batch has nothing left to catch up on.
    m_dirty = false;
    if (root) {
        root->setObserver(this);
        collect(root, 0, m_rows);
    }
    endResetModel();
    Q_EMIT countChanged();
}

int TreeListModel::rowOf(const TreeNode* node) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].node == node)
            return int(i);
    }
    return -1;
}

int TreeListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has rows only under the invalid parent.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TreeListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case NodeRole:
        return QVariant::fromValue(static_cast<QObject*>(row.node));
    case DepthRole:
        return row.depth;
    default:
        return {};
    }
}

QHash<int, QByteArray> TreeListModel::roleNames() const
{
    return {{NodeRole, "node"}, {DepthRole, "depth"}};
}

void TreeListModel::subtreeChanged(TreeNode* node)
{
    if (m_batchDepth > 0) {
        m_dirty = true;
        return;
    }
    refreshNode(node);
}

void TreeListModel::shownChanged(TreeNode* node)
{
    if (m_batchDepth > 0) {
        m_dirty = true;
        return;
    }
    // The node's own row comes or goes: its parent's rows hold the change.
    refreshNode(node->parentNode() ? node->parentNode() : node);
}

void TreeListModel::rootDestroyed(TreeNode* root)
{
    // A late notice from a root that has since been replaced must not clear the current rows.
    if (root != m_root)
        return;
    setRoot(nullptr);
}

void TreeListModel::detachRoot()
{
    if (m_root)
        m_root->setObserver(nullptr);
}

// Finds the row below which the node's children belong. The root gives -1, so that row + 1 is 0,
// the first row. An expanded node under a closed ancestor has no row, and the answer is false.
bool TreeListModel::opensRows(const TreeNode* node, int* row) const
{
    if (node == m_root) {
        *row = -1;
        return true;
    }
    if (!node->isExpanded() || !node->isShown())
        return false;
    *row = rowOf(node);
    return *row >= 0;
}

void TreeListModel::collect(const TreeNode* node, int depth, QList<Row>& out)
{
    for (TreeNode* child : node->childNodes()) {
        // A hidden node takes its whole subtree with it, even if it is expanded.
        if (!child->isShown())
            continue;
        out.append(Row{child, depth});
        if (child->isExpanded())
            collect(child, depth + 1, out);
    }
}

void TreeListModel::refreshNode(TreeNode* node)
{
    int row = -1;
    if (!m_root || !opensRows(node, &row)) {
        // A closed or hidden node can still have had rows a moment ago (it just closed).
        if (!m_root || node == m_root)
            return;
        row = rowOf(node);
        if (row < 0)
            return;
    }
    // The depth of the node's children. The rows below the node that are at least this deep are
    // its old subtree: with depths 0, 1, 2, 1, 0 and the node in row 0, the block is rows 1 to 3.
    const int depth = row < 0 ? 0 : m_rows[row].depth + 1;
    int end = row + 1;
    while (end < m_rows.size() && m_rows[end].depth >= depth)
        ++end;
    // Stays empty for a node that just closed, so splice() removes its whole old block.
    QList<Row> rows;
    if (node == m_root || (node->isExpanded() && node->isShown()))
        collect(node, depth, rows);
    splice(row + 1, end - (row + 1), rows, false);
}

void TreeListModel::rebuild()
{
    m_dirty = false;
    QList<Row> rows;
    rows.reserve(m_rows.size()); // a search pass mostly keeps the number of rows
    if (m_root)
        collect(m_root, 0, rows);
    splice(0, int(m_rows.size()), rows, true);
}

// Trims the equal rows at both ends and changes what is left between them. Old A B C D against new
// A X C D gives head 1 and tail 2, so one row goes and one comes.
void TreeListModel::splice(int first, int oldCount, const QList<Row>& rows, bool oneUpdate)
{
    const int newCount = int(rows.size());
    int head = 0;
    while (head < oldCount && head < newCount && m_rows[first + head] == rows[head])
        ++head;
    int tail = 0;
    // Subtracting `head` keeps a row from being counted at both ends: for old A A and new A, head
    // is 1 and tail must stay 0, or `added` would be negative.
    while (tail < oldCount - head && tail < newCount - head &&
           m_rows[first + oldCount - 1 - tail] == rows[newCount - 1 - tail])
        ++tail;
    const int removed = oldCount - head - tail;
    const int added = newCount - head - tail;
    if (removed == 0 && added == 0)
        return;
    const int at = first + head;
    // A batch that only adds or only removes rows skips the reset and is reported in place as
    // well.
    if (removed > 0 && added > 0 && oneUpdate) {
        // Changes all over the tree (a search pass): one reset rather than a storm of moves.
        beginResetModel();
        m_rows.remove(at, removed);
        m_rows.insert(at, added, Row{});
        std::copy(rows.cbegin() + head, rows.cbegin() + head + added, m_rows.begin() + at);
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    // One node's rows: removed and inserted in place, so the view keeps its position.
    if (removed > 0) {
        // The last row is inclusive, hence the -1. Removal is finished before insertion begins, so
        // m_rows agrees with what the view was told at each step.
        beginRemoveRows({}, at, at + removed - 1);
        m_rows.remove(at, removed);
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows({}, at, at + added - 1);
        // Makes room with empty rows, which the copy then fills before the view hears that the
        // insertion is done.
        m_rows.insert(at, added, Row{});
        std::copy(rows.cbegin() + head, rows.cbegin() + head + added, m_rows.begin() + at);
        endInsertRows();
    }
    Q_EMIT countChanged();
}

} // namespace vexlane
