#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

class TreeNode;

/// Told of every change that can move rows of a node tree. The tree's root holds one
/// (a TreeListModel); the nodes below reach it through their parents.
class ITreeObserver {
public:
    virtual ~ITreeObserver();

    /// The rows of `node`'s descendants may have changed (it opened, closed, or its children
    /// changed); its own row has not.
    virtual void subtreeChanged(TreeNode* node) = 0;
    /// `node`'s own row may have appeared or gone (its `isShown` changed).
    virtual void shownChanged(TreeNode* node) = 0;
    /// The root is being destroyed: forget every node of the tree now.
    virtual void rootDestroyed(TreeNode* root) = 0;
};

/// A node of a browser tree, as the flattened tree model sees it: its children in order,
/// whether it is open, and whether it is shown at all (a hidden node hides its whole
/// subtree). Children belong to their parent: a node deletes its children with itself, and
/// a child removed from the list is deleted unless it is taken out with takeChildAt().
/// Every change that can move rows reaches the observer of the tree's root at once. UI
/// thread only.
class TreeNode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the browsers")
    /// Whether the node is open in the tree; turning it on runs the node's expansion hook
    /// (a child load, a browser callback) before the change notification.
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setIsExpanded NOTIFY isExpandedChanged)
    /// Whether the node (and so its subtree) is shown; true at creation.
    Q_PROPERTY(bool isShown READ isShown WRITE setIsShown NOTIFY isShownChanged)
    /// Whether the node has children (the tree draws an expander).
    Q_PROPERTY(bool hasChildren READ hasChildren NOTIFY hasChildrenChanged)

public:
    explicit TreeNode(QObject* parent = nullptr);
    ~TreeNode() override;

    bool isExpanded() const { return m_expanded; }
    /// Stores the value when it differs; on an expansion runs expanding() first; then
    /// notifies and tells the tree.
    void setIsExpanded(bool expanded);
    bool isShown() const { return m_shown; }
    /// Stores the value when it differs, notifies and tells the tree.
    void setIsShown(bool shown);
    bool hasChildren() const { return !m_children.isEmpty(); }

    /// The node this one is a child of; null for a root or a node not in a tree.
    TreeNode* parentNode() const { return m_parentNode; }
    const QList<TreeNode*>& childNodes() const { return m_children; }
    int childCount() const { return int(m_children.size()); }
    TreeNode* childAt(int i) const { return m_children.at(i); }

    /// Adds `child` (a node without a parent node) at the end and takes it over.
    void appendChild(TreeNode* child);
    /// Adds `child` before position `at` and takes it over.
    void insertChild(int at, TreeNode* child);
    /// Removes the child at `at` and deletes it.
    void removeChildAt(int at);
    /// Removes the child at `at` and hands it back without a parent (node or QObject): the
    /// caller owns it and may add it to a tree again.
    [[nodiscard]] TreeNode* takeChildAt(int at);
    /// Moves the child at `from` to position `to` (an index of the list after the move);
    /// the node stays the same object and keeps its subtree.
    void moveChild(int from, int to);
    /// Removes and deletes every child.
    void clearChildren();
    /// Deletes every child, then takes over `children` in their order: one change for the
    /// tree.
    void replaceChildren(const QList<TreeNode*>& children);

    /// A view's delegate shows this node until `delegate` is destroyed. A list view keeps
    /// the delegate of a removed row until its next layout, so a node let go of by
    /// release() waits for that.
    Q_INVOKABLE void hold(QObject* delegate);
    /// Deletes the node, which has left its tree, once no delegate holds it or a node below
    /// it (from the event loop; at the next turn when none does).
    void release();

    /// The observer of the nearest node upwards that has one (the tree model sets itself on
    /// the node it shows the rows under); null when none.
    ITreeObserver* observer() const;
    /// Makes `observer` the observer of this node and everything below it.
    void setObserver(ITreeObserver* observer) { m_observer = observer; }

Q_SIGNALS:
    void isExpandedChanged();
    void isShownChanged();
    void hasChildrenChanged();

protected:
    /// Runs when the node opens, after the value is stored and before the notification.
    virtual void expanding() {}

private:
    void adopt(TreeNode* child);
    void notifySubtree();
    /// Whether a delegate holds this node or one below it.
    bool isHeld() const;
    void holderGone();

    QList<TreeNode*> m_children;
    TreeNode* m_parentNode = nullptr;
    ITreeObserver* m_observer = nullptr;
    int m_holders = 0;
    bool m_expanded = false;
    bool m_shown = true;
    bool m_released = false;
};

} // namespace vexlane
