// The flattened tree model: which rows a tree shows, and that every change reaches the views
// as a correct, small update.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/views/markets/BetfairNode.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/TreeListModel.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

BetfairNode* treeNode(const QString& name, std::initializer_list<BetfairNode*> children = {})
{
    auto* n = new BetfairNode;
    n->name = name;
    for (BetfairNode* child : children)
        n->appendChild(child);
    return n;
}

// "name@depth" of every row, in order.
QStringList treeRows(const TreeListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        const auto* n =
            qobject_cast<BetfairNode*>(at.data(TreeListModel::NodeRole).value<QObject*>());
        out.append(n->name + u'@' + QString::number(at.data(TreeListModel::DepthRole).toInt()));
    }
    return out;
}

class TreeListModelTest : public ::testing::Test {
protected:
    TreeListModelTest()
    {
        // Soccer > {England > {Arsenal v Chelsea, Leeds v Fulham}, Spain > {Betis v Celta}},
        // Tennis > {Sinner v Alcaraz}
        root.appendChild(
            treeNode(u"Soccer"_s, {treeNode(u"England"_s, {treeNode(u"Arsenal v Chelsea"_s),
                                                           treeNode(u"Leeds v Fulham"_s)}),
                                   treeNode(u"Spain"_s, {treeNode(u"Betis v Celta"_s)})}));
        root.appendChild(treeNode(u"Tennis"_s, {treeNode(u"Sinner v Alcaraz"_s)}));
        soccer = root.nodeAt(0);
        england = soccer->nodeAt(0);
        spain = soccer->nodeAt(1);
        tennis = root.nodeAt(1);
    }

    BetfairNode root;
    BetfairNode* soccer;
    BetfairNode* england;
    BetfairNode* spain;
    BetfairNode* tennis;
    TreeListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(TreeListModelTest, FromEmptyThroughExpandCollapseAndHiding)
{
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.roleNames().value(TreeListModel::NodeRole), "node");
    EXPECT_EQ(model.roleNames().value(TreeListModel::DepthRole), "depth");

    model.setRoot(&root);
    EXPECT_EQ(treeRows(model), (QStringList{u"Soccer@0"_s, u"Tennis@0"_s}));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    england->setIsExpanded(true); // under a closed parent: no rows yet
    EXPECT_EQ(inserted.count(), 0);
    soccer->setIsExpanded(true); // opens with England already open
    EXPECT_EQ(treeRows(model), (QStringList{u"Soccer@0"_s, u"England@1"_s, u"Arsenal v Chelsea@2"_s,
                                            u"Leeds v Fulham@2"_s, u"Spain@1"_s, u"Tennis@0"_s}));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 4);

    england->setIsShown(false); // a hidden node hides its subtree
    EXPECT_EQ(treeRows(model), (QStringList{u"Soccer@0"_s, u"Spain@1"_s, u"Tennis@0"_s}));
    england->setIsShown(true);
    EXPECT_EQ(model.count(), 6);

    soccer->setIsExpanded(false);
    EXPECT_EQ(treeRows(model), (QStringList{u"Soccer@0"_s, u"Tennis@0"_s}));
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(reset.count(), 0); // only the rows that changed moved
    EXPECT_EQ(model.rowOf(tennis), 1);
    EXPECT_EQ(model.rowOf(england), -1);
}

TEST_F(TreeListModelTest, ChildrenChangesUnderAnOpenNode)
{
    model.setRoot(&root);
    tennis->setIsExpanded(true);
    tennis->appendChild(treeNode(u"Swiatek v Gauff"_s));
    tennis->insertChild(0, treeNode(u"Draper v Fritz"_s));
    EXPECT_EQ(treeRows(model), (QStringList{u"Soccer@0"_s, u"Tennis@0"_s, u"Draper v Fritz@1"_s,
                                            u"Sinner v Alcaraz@1"_s, u"Swiatek v Gauff@1"_s}));
    tennis->removeChildAt(1);
    EXPECT_EQ(treeRows(model), (QStringList{u"Soccer@0"_s, u"Tennis@0"_s, u"Draper v Fritz@1"_s,
                                            u"Swiatek v Gauff@1"_s}));
    tennis->expect(u"Loading"_s);
    EXPECT_EQ(treeRows(model), (QStringList{u"Soccer@0"_s, u"Tennis@0"_s, u"Loading@1"_s}));
    delete tennis; // a node deleted directly takes its rows along
    EXPECT_EQ(treeRows(model), QStringList{u"Soccer@0"_s});
    root.appendChild(treeNode(u"Golf"_s));
    EXPECT_EQ(treeRows(model), (QStringList{u"Soccer@0"_s, u"Golf@0"_s}));
}

TEST_F(TreeListModelTest, TakenAndMovedChildrenKeepTheirObjectAndSubtree)
{
    model.setRoot(&root);
    soccer->setIsExpanded(true);
    england->setIsExpanded(true);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy hasChildren(spain, &TreeNode::hasChildrenChanged);

    // Taken out: its rows go, the node lives on without a parent and keeps its children.
    BetfairNode* taken = static_cast<BetfairNode*>(soccer->takeChildAt(0));
    EXPECT_EQ(taken, england);
    EXPECT_EQ(taken->parentNode(), nullptr);
    EXPECT_EQ(taken->parent(), nullptr);
    EXPECT_EQ(taken->childCount(), 2);
    EXPECT_EQ(treeRows(model), (QStringList{u"Soccer@0"_s, u"Spain@1"_s, u"Tennis@0"_s}));

    // Put back elsewhere, still open: its rows come with it at the new depth.
    root.appendChild(taken);
    EXPECT_EQ(treeRows(model),
              (QStringList{u"Soccer@0"_s, u"Spain@1"_s, u"Tennis@0"_s, u"England@0"_s,
                           u"Arsenal v Chelsea@1"_s, u"Leeds v Fulham@1"_s}));

    // Moved to the front, to the back and nowhere: the same objects, each row once.
    root.moveChild(2, 0);
    EXPECT_EQ(treeRows(model),
              (QStringList{u"England@0"_s, u"Arsenal v Chelsea@1"_s, u"Leeds v Fulham@1"_s,
                           u"Soccer@0"_s, u"Spain@1"_s, u"Tennis@0"_s}));
    root.moveChild(0, 2);
    root.moveChild(1, 1);
    EXPECT_EQ(root.nodeAt(2), england);
    EXPECT_EQ(treeRows(model).last(), u"Leeds v Fulham@1"_s);
    EXPECT_EQ(reset.count(), 0);

    // Taking the last child clears the expander.
    delete spain->takeChildAt(0);
    EXPECT_FALSE(spain->hasChildren());
    EXPECT_EQ(hasChildren.count(), 1);
}

TEST_F(TreeListModelTest, LazyLoadReplacesThePlaceholderRow)
{
    auto* league = new MarketNode(MarketNodeInit{.displayName = u"NBA"_s});
    league->setChildLoader([]() -> QCoro::Task<QList<MarketNode*>> {
        co_return QList<MarketNode*>{
            new MarketNode(MarketNodeInit{.displayName = u"Lakers v Celtics"_s}),
            new MarketNode(MarketNodeInit{.displayName = u"Knicks v Heat"_s})};
    });
    MarketNode tree;
    tree.appendChild(league);
    model.setRoot(&tree);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    league->setIsExpanded(true); // the loader answers at once
    QStringList names;
    for (int i = 0; i < model.count(); ++i)
        names.append(static_cast<MarketNode*>(model.nodeAt(i))->displayName() + u'@' +
                     QString::number(model.depthAt(i)));
    EXPECT_EQ(names, (QStringList{u"NBA@0"_s, u"Lakers v Celtics@1"_s, u"Knicks v Heat@1"_s}));
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(TreeListModelTest, SearchPassEndsInOneModelUpdate)
{
    model.setRoot(&root);
    soccer->setIsExpanded(true);
    england->setIsExpanded(true);
    spain->setIsExpanded(true);
    tennis->setIsExpanded(true);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    {
        // "celt": hide what does not match, in several places of the tree
        TreeListModel::Batch batch(model);
        england->setIsShown(false);
        tennis->setIsShown(false);
        spain->nodeAt(0)->setIsShown(true);
        {
            TreeListModel::Batch inner(model);
            root.appendChild(treeNode(u"Basketball"_s));
        }
        EXPECT_EQ(reset.count() + inserted.count() + removed.count(), 0);
    }
    EXPECT_EQ(treeRows(model),
              (QStringList{u"Soccer@0"_s, u"Spain@1"_s, u"Betis v Celta@2"_s, u"Basketball@0"_s}));
    EXPECT_EQ(reset.count() + inserted.count() + removed.count(), 1);

    {
        TreeListModel::Batch batch(model); // clearing the search: only rows come back
        england->setIsShown(true);
        tennis->setIsShown(true);
    }
    EXPECT_EQ(model.count(), 9);
    EXPECT_EQ(reset.count() + inserted.count() + removed.count(), 2);

    {
        TreeListModel::Batch batch(model); // a pass that only hides: rows go, no reset
        spain->setIsShown(false);
    }
    EXPECT_EQ(model.count(), 7);
    EXPECT_EQ(removed.count(), 1);
}

TEST_F(TreeListModelTest, RootReplacedOrDestroyed)
{
    model.setRoot(&root);
    auto* other = treeNode(u"Other"_s, {treeNode(u"Racing"_s)});
    model.setRoot(other);
    EXPECT_EQ(treeRows(model), QStringList{u"Racing@0"_s});
    soccer->setIsExpanded(true); // the old tree is no longer watched
    EXPECT_EQ(treeRows(model), QStringList{u"Racing@0"_s});
    delete other;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.root(), nullptr);
}

} // namespace
} // namespace vexlane
