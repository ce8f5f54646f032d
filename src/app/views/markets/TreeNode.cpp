/*
 * Keeps child lists, parent links and the observer in step while nodes open, hide, move and go. A
 * change is stored first; the node then climbs its parent links to the nearest observer, which
 * therefore reads the new state. Deletion can be put off: hold() counts delegates, release() marks
 * a node that has left its tree, and the end of the last delegate in that subtree completes it.
 */
#include "app/views/markets/TreeNode.h"

#include <algorithm>

#include "base/SetIfChanged.h"

namespace vexlane {

ITreeObserver::~ITreeObserver() = default;

TreeNode::TreeNode(QObject* parent) : QObject(parent) {}

TreeNode::~TreeNode()
{
    // Told before the children and links are taken apart, so the observer drops its pointers while
    // they are still valid.
    if (m_observer)
        m_observer->rootDestroyed(this);
    if (m_parentNode) {
        // Deleted directly rather than through its parent: leave the parent's list first.
        const qsizetype at = m_parentNode->m_children.indexOf(this);
        if (at >= 0) {
            m_parentNode->m_children.removeAt(at);
            m_parentNode->notifySubtree();
            if (m_parentNode->m_children.isEmpty())
                Q_EMIT m_parentNode->hasChildrenChanged();
        }
    }
    // With the list emptied and each link cut first, a child's destructor finds no parent to edit
    // or notify.
    const QList<TreeNode*> children = std::exchange(m_children, {});
    for (TreeNode* child : children) {
        child->m_parentNode = nullptr;
        delete child;
    }
}

void TreeNode::setIsExpanded(bool expanded)
{
    if (!setIfChanged(m_expanded, expanded))
        return;
    // Children added by the hook itself are already in the list when the tree is told below.
    if (expanded)
        expanding();
    Q_EMIT isExpandedChanged();
    notifySubtree();
}

void TreeNode::setIsShown(bool shown)
{
    if (!setIfChanged(m_shown, shown))
        return;
    Q_EMIT isShownChanged();
    if (ITreeObserver* o = observer())
        o->shownChanged(this);
}

void TreeNode::appendChild(TreeNode* child)
{
    insertChild(int(m_children.size()), child);
}

void TreeNode::insertChild(int at, TreeNode* child)
{
    adopt(child);
    const bool wasEmpty = m_children.isEmpty();
    m_children.insert(at, child);
    notifySubtree();
    if (wasEmpty)
        Q_EMIT hasChildrenChanged();
}

void TreeNode::removeChildAt(int at)
{
    delete takeChildAt(at);
}

TreeNode* TreeNode::takeChildAt(int at)
{
    TreeNode* child = m_children.takeAt(at);
    child->m_parentNode = nullptr;
    // Without this the old parent's QObject destructor would delete a node the caller now owns.
    child->setParent(nullptr);
    notifySubtree();
    if (m_children.isEmpty())
        Q_EMIT hasChildrenChanged();
    return child;
}

void TreeNode::moveChild(int from, int to)
{
    if (from == to)
        return;
    m_children.move(from, to);
    notifySubtree();
}

void TreeNode::clearChildren()
{
    replaceChildren({});
}

void TreeNode::replaceChildren(const QList<TreeNode*>& children)
{
    const bool hadChildren = !m_children.isEmpty();
    // `children` must hold none of the old nodes: with their links cut they would pass adopt(),
    // then be deleted at the end.
    const QList<TreeNode*> old = std::exchange(m_children, {});
    for (TreeNode* child : old)
        child->m_parentNode = nullptr;
    for (TreeNode* child : children) {
        adopt(child);
        m_children.append(child);
    }
    // The rows of the old children go before the old nodes do.
    notifySubtree();
    if (hadChildren != !m_children.isEmpty())
        Q_EMIT hasChildrenChanged();
    qDeleteAll(old);
}

ITreeObserver* TreeNode::observer() const
{
    for (const TreeNode* node = this; node; node = node->m_parentNode) {
        if (node->m_observer)
            return node->m_observer;
    }
    return nullptr;
}

void TreeNode::adopt(TreeNode* child)
{
    Q_ASSERT(child && child != this && !child->m_parentNode);
    child->m_parentNode = this;
    child->setParent(this);
}

void TreeNode::hold(QObject* delegate)
{
    if (!delegate)
        return;
    // Holding twice with one delegate stays balanced: its destruction calls holderGone() once per
    // connection.
    ++m_holders;
    connect(delegate, &QObject::destroyed, this, &TreeNode::holderGone);
}

void TreeNode::release()
{
    m_released = true;
    if (!isHeld())
        deleteLater();
}

bool TreeNode::isHeld() const
{
    if (m_holders > 0)
        return true;
    return std::any_of(m_children.cbegin(), m_children.cend(),
                       [](const TreeNode* child) { return child->isHeld(); });
}

void TreeNode::holderGone()
{
    --m_holders;
    // The released node may be this one or one above it (its subtree went with it).
    for (TreeNode* node = this; node; node = node->m_parentNode) {
        // With two delegates on a child of a released node, the first to go leaves one holder and
        // nothing happens; the second lets the released node be deleted.
        if (node->m_released) {
            if (!node->isHeld())
                node->deleteLater();
            return;
        }
    }
}

void TreeNode::notifySubtree()
{
    if (ITreeObserver* o = observer())
        o->subtreeChanged(this);
}

} // namespace vexlane
