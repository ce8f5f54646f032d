#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/views/markets/TreeNode.h"

namespace vexlane {

/// The visible rows of a node tree as a flat list, for a ListView: every shown node whose
/// ancestors are all open and shown, in tree order, with its depth (0 for the root's
/// children; the view indents 12 per level). The root itself is not a row and counts as
/// open. Rows are inserted and removed as nodes open, close, change their children or are
/// hidden. Changes made inside a Batch are applied once, when it ends, as one model
/// update. The model does not own the tree. UI thread only.
class TreeListModel : public QAbstractListModel, private ITreeObserver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the browsers")
    /// The number of rows.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NodeRole = Qt::UserRole + 1, ///< "node": the TreeNode of the row
        DepthRole,                   ///< "depth": its level below the root
    };

    /// Holds the model's updates back until the scope ends, then applies them at once.
    /// Scopes nest; the outermost one applies.
    class Batch {
    public:
        explicit Batch(TreeListModel& model);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TreeListModel* m_model;
    };

    explicit TreeListModel(QObject* parent = nullptr);
    ~TreeListModel() override;

    /// Shows the tree under `root` (null: nothing), in one reset. The model watches the
    /// tree until another root is set, the root is destroyed or the model is.
    void setRoot(TreeNode* root);
    TreeNode* root() const { return m_root; }

    int count() const { return int(m_rows.size()); }
    TreeNode* nodeAt(int row) const { return m_rows.at(row).node; }
    int depthAt(int row) const { return m_rows.at(row).depth; }
    /// The row of `node`; -1 when it has none.
    Q_INVOKABLE int rowOf(const vexlane::TreeNode* node) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        TreeNode* node = nullptr;
        int depth = 0;
        bool operator==(const Row&) const = default;
    };

    void subtreeChanged(TreeNode* node) override;
    void shownChanged(TreeNode* node) override;
    void rootDestroyed(TreeNode* root) override;

    void detachRoot();
    /// Whether `node`'s children can have rows: it is the root, or it has a row and is open.
    bool opensRows(const TreeNode* node, int* row) const;
    /// Appends the rows under `node` (not its own) at `depth`.
    static void collect(const TreeNode* node, int depth, QList<Row>& out);
    /// Replaces the rows [first, first + oldCount) by `rows`, touching only the rows that
    /// differ; `oneUpdate` makes a change that both removes and inserts one reset.
    void splice(int first, int oldCount, const QList<Row>& rows, bool oneUpdate);
    void refreshNode(TreeNode* node);
    void rebuild();

    QPointer<TreeNode> m_root;
    QList<Row> m_rows;
    int m_batchDepth = 0;
    bool m_dirty = false;
};

} // namespace vexlane
