// The dock surface without a view: its nodes mirror the layout through every rearrangement,
// announce what changed, and let go of the layout's lists when the surface goes first.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/docks/control/DockSurface.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "app/docks/layout/DockRect.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/layout/ProportionalDock.h"
#include "app/docks/layout/RootDock.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Each test gets a fresh default layout with a surface over it, then drives one side and checks
// the other. Members are destroyed in reverse order, so the testers go before the surface whose
// models they watch, and the surface goes before the fixture's hold on the layout and factory.
class DockSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        factory = std::make_shared<DocksFactory>();
        layout = factory->createLayout();
        root = layout->root();
        factory->initLayout(root);
        surface = std::make_unique<DockSurface>(factory, layout);
    }

    // Gives the first dockable with this id. A dockable without an id never matches, because an
    // empty optional is unequal to any string. A closed panel's id gives null, which the tests use
    // to check that the panel is gone.
    DockableBase* find(const QString& id) const
    {
        return factory->findDockable(root, [&](DockableBase* d) { return d->id() == id; });
    }
    DockBase* dock(const QString& id) const { return dynamic_cast<DockBase*>(find(id)); }
    DockNode* node(const QString& id) const { return surface->nodeFor(find(id)); }

    /// Every dock the layout shows, in the main tree and in the floating windows.
    QList<DockBase*> shownDocks() const
    {
        QList<DockBase*> docks;
        factory->findDockable(root, [&](DockableBase* d) {
            if (auto* dock = dynamic_cast<DockBase*>(d))
                docks.append(dock);
            // Rejecting every dockable keeps the search from stopping early, so it serves as a
            // walk that collects the docks on its way.
            return false;
        });
        return docks;
    }

    /// Puts every children model, and the windows model, under a model tester (once each).
    void watchModels()
    {
        const auto watch = [&](QAbstractItemModel* model) {
            // Called again after each step to catch docks that the step created; the key check
            // spares a model a second tester. In Warning mode a tester logs a broken model rule
            // instead of aborting the run.
            if (!testers.count(model))
                testers.emplace(
                    model, std::make_unique<QAbstractItemModelTester>(
                               model, QAbstractItemModelTester::FailureReportingMode::Warning));
        };
        watch(surface->windowsModel());
        for (DockBase* d : shownDocks())
            watch(surface->nodeFor(d)->childrenModel());
    }

    /// Each dock's node lists the nodes of the dock's children in order, with its active
    /// child; the windows model lists the root's floating windows, each showing its root.
    void expectMirrors() const
    {
        // The ASSERTs below leave only this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        for (DockBase* d : shownDocks()) {
            SCOPED_TRACE(d->id().value_or(u"<no id>"_s).toStdString());
            DockNode* n = surface->nodeFor(d);
            // A dock may have no list at all; its node must then count zero children, just as for
            // an empty list.
            const DockableList* children = d->visibleDockables();
            // Fatal on a mismatch, because the loop below indexes both sides with the node's
            // count.
            ASSERT_EQ(n->count(), children ? children->size() : 0);
            ASSERT_EQ(n->childrenModel()->rowCount(), n->count());
            for (int i = 0; i < n->count(); ++i) {
                EXPECT_EQ(&n->childAt(i)->dockable(), children->at(i)) << "child " << i;
                // Finds the role number by its name, then reads the node through the model, so the
                // model's answer and childAt must agree on the same object.
                EXPECT_EQ(n->childrenModel()
                              ->data(n->childrenModel()->index(i, 0),
                                     n->childrenModel()->roleNames().key("node"))
                              .value<DockNode*>(),
                          n->childAt(i));
            }
            EXPECT_EQ(n->activeNode(), surface->nodeFor(d->activeDockable()));
            // With no active child the index must be -1, and the children list is not touched, so
            // it may be null.
            EXPECT_EQ(n->activeIndex(),
                      d->activeDockable() ? int(children->indexOf(d->activeDockable())) : -1);
        }
        const QList<DockWindow*> windows =
            root->windows() ? root->windows()->items() : QList<DockWindow*>{};
        ASSERT_EQ(surface->windowCount(), windows.size());
        for (int i = 0; i < surface->windowCount(); ++i) {
            EXPECT_EQ(&surface->windowAt(i)->window(), windows[i]);
            EXPECT_EQ(surface->windowAt(i)->root(), surface->nodeFor(windows[i]->layout()));
        }
    }

    std::shared_ptr<DocksFactory> factory;
    std::shared_ptr<DockLayout> layout;
    RootDock* root = nullptr;
    std::unique_ptr<DockSurface> surface;
    std::map<QAbstractItemModel*, std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(DockSurfaceTest, NodesMirrorTheLayoutThroughEveryRearrangement)
{
    // The steps share one surface and run in order, each starting from what the earlier ones left.
    // Reordering them breaks later ones: the window closed near the end is the one made by
    // floating Scanner, and reopening Tasks presumes that it was closed.
    struct Step {
        const char* what;
        std::function<bool()> run;
    };
    DockWindowNode* scannerWindow = nullptr;
    // Filled by the step that replaces BottomDock's list and changed by the step after it, so the
    // list object must survive the dock letting go of it.
    DockableList* oldBottomList = nullptr;
    const Step steps[] = {
        {"close the active panel", [&] { return surface->close(node(u"Events"_s)); }},
        {"move a panel into another dock",
         [&] { return surface->move(node(u"Orders"_s), node(u"PropertiesDock"_s), 0); }},
        {"move a panel within its dock",
         [&] { return surface->move(node(u"Scanner"_s), node(u"BottomDock"_s), 0); }},
        {"close a dock's last panel", [&] { return surface->close(node(u"Tasks"_s)); }},
        {"float a tool",
         [&] {
             scannerWindow = surface->floatPanel(node(u"Scanner"_s), 10, 20, 300, 200);
             return scannerWindow != nullptr;
         }},
        {"float a document",
         [&] { return surface->floatPanel(node(u"Chart"_s), 0, 0, 300, 200) != nullptr; }},
        {"move a window's last panel back",
         [&] { return surface->move(node(u"Chart"_s), node(u"Documents"_s), 0); }},
        {"reopen a panel",
         [&] {
             // Works through the factory instead of the surface, so the nodes have to learn of the
             // new panel from the layout's own announcements. WorkersDock must still be in the
             // layout here although its last panel was closed earlier.
             DockableBase* tasks = factory->createPanel(*layout, u"Tasks");
             factory->addDockable(*layout, dock(u"WorkersDock"_s), tasks);
             factory->setActiveDockable(tasks);
             return true;
         }},
        {"drag a splitter",
         [&] {
             return surface->resizeSplit(
                 surface->nodeFor(dock(u"Main"_s)->visibleDockables()->at(1)), 0.1);
         }},
        {"activate a panel",
         [&] {
             surface->activate(node(u"Log"_s));
             return dock(u"BottomDock"_s)->activeDockable() == find(u"Log"_s);
         }},
        {"close a floating window",
         [&] {
             surface->closeWindow(scannerWindow);
             return find(u"Scanner"_s) == nullptr;
         }},
        {"give a dock a new list of children",
         [&] {
             DockBase* bottom = dock(u"BottomDock"_s);
             oldBottomList = bottom->visibleDockables();
             bottom->setVisibleDockables(factory->createList(*layout, {find(u"Log"_s)}));
             bottom->setActiveDockable(find(u"Log"_s));
             return true;
         }},
        {"change the list a dock no longer shows",
         [&] {
             // A node still following the old list would drop or shift a row here, and the mirror
             // check after this step would find its count or children wrong.
             oldBottomList->removeAt(0);
             return true;
         }},
    };
    watchModels();
    ASSERT_NO_FATAL_FAILURE(expectMirrors());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Fatal, since the remaining steps build on this one.
        ASSERT_TRUE(step.run());
        ASSERT_NO_FATAL_FAILURE(expectMirrors());
        watchModels();
    }
}

TEST_F(DockSurfaceTest, APanelKeepsItsNodeWhereverItGoes)
{
    DockNode* orders = node(u"Orders"_s);
    ASSERT_TRUE(surface->move(orders, node(u"PropertiesDock"_s), 1));
    EXPECT_EQ(node(u"Orders"_s), orders);
    DockWindowNode* window = surface->floatPanel(orders, 0, 0, 100, 100);
    ASSERT_TRUE(window);
    // The floated panel sits two levels down: the window's root holds a dock, and that dock holds
    // the panel.
    EXPECT_EQ(window->root()->childAt(0)->childAt(0), orders);
    EXPECT_EQ(surface->nodeFor(&window->window()), window);
}

TEST_F(DockSurfaceTest, NodesAnnounceWhatChanged)
{
    struct Case {
        const char* what;
        const char* node;
        const char* signal;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a splitter drag, the share before", "Left", "proportionChanged()",
         [&] {
             surface->resizeSplit(surface->nodeFor(dock(u"Main"_s)->visibleDockables()->at(1)),
                                  0.1);
         }},
        {"a splitter drag, the share after", "Centre", "proportionChanged()",
         [&] {
             surface->resizeSplit(surface->nodeFor(dock(u"Main"_s)->visibleDockables()->at(1)),
                                  0.1);
         }},
        {"a tab clicked", "BottomDock", "activeNodeChanged()",
         [&] { surface->activate(node(u"Log"_s)); }},
        {"focus moves to another dock", "BottomDock", "isActiveChanged()",
         [&] { surface->activate(node(u"Properties"_s)); }},
        {"a panel retitled", "Events", "titleChanged()",
         [&] { find(u"Events"_s)->setTitle(u"News"_s); }},
        {"a panel retitled, its dock's tabs", "BottomDock", "childrenChanged()",
         [&] { find(u"Events"_s)->setTitle(u"News"_s); }},
        {"a panel may no longer close", "Log", "capabilitiesChanged()",
         [&] { find(u"Log"_s)->setCanClose(false); }},
        {"a row turned", "Main", "orientationChanged()",
         [&] {
             static_cast<ProportionalDock*>(dock(u"Main"_s))->setOrientation(Orientation::Vertical);
         }},
        {"a panel closed, its dock's count", "BottomDock", "childrenChanged()",
         [&] { surface->close(node(u"Scanner"_s)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case its own layout, so changes do not add up. The lambdas reach everything
        // through the fixture, so they act on the renewed objects.
        SetUp();
        // Focus starts in the bottom dock, so that moving it elsewhere is a change.
        surface->activate(node(u"Events"_s));
        DockNode* watched = node(QString::fromLatin1(c.node));
        ASSERT_TRUE(watched);
        // QSignalSpy takes the string form made by the SIGNAL macro, which is the signature with a
        // 2 in front: titleChanged() becomes 2titleChanged().
        const QByteArray signal = QByteArray("2") + c.signal;
        QSignalSpy spy(watched, signal.constData());
        // A misspelt signal name makes the spy invalid, which is told apart here from a signal
        // that never came.
        ASSERT_TRUE(spy.isValid());
        c.change();
        EXPECT_GE(spy.count(), 1);
    }
    // Looks at the layout of the last case, where closing Scanner left three tabs. Events has its
    // old title because the retitling happened in an earlier case's layout.
    EXPECT_EQ(node(u"BottomDock"_s)->titles(), (QStringList{u"Events"_s, u"Orders"_s, u"Log"_s}));
}

TEST_F(DockSurfaceTest, RowsOfEveryOrientationButVerticalLieSideBySide)
{
    auto* main = static_cast<ProportionalDock*>(dock(u"Main"_s));
    const struct {
        // Held as a plain number so the table can include values such as 2 and -1; only 1 is
        // expected to stack the row vertically.
        qint32 orientation;
        bool horizontal;
    } cases[] = {{0, true}, {1, false}, {2, true}, {-1, true}};
    for (const auto& c : cases) {
        main->setOrientation(Orientation(c.orientation));
        EXPECT_EQ(node(u"Main"_s)->horizontal(), c.horizontal) << c.orientation;
        // The value itself is kept for the layout file.
        EXPECT_EQ(qint32(main->orientation()), c.orientation);
    }
}

TEST_F(DockSurfaceTest, FloatingWindowsWriteTheirPlaceBackAndFollowTheLayout)
{
    DockWindowNode* window = surface->floatPanel(node(u"Orders"_s), 40, 50, 320, 240);
    ASSERT_TRUE(window);
    DockWindow& model = window->window();
    EXPECT_EQ((DockRect{window->x(), window->y(), window->width(), window->height()}),
              (DockRect{40, 50, 320, 240}));
    EXPECT_EQ(window->title(), find(u"Orders"_s)->title().value_or(QString()));

    // Each setter on the node must reach the window object in the layout at once, with no separate
    // commit.
    window->setX(70);
    window->setY(80);
    window->setWidth(500);
    window->setHeight(400);
    EXPECT_EQ((DockRect{model.x(), model.y(), model.width(), model.height()}),
              (DockRect{70, 80, 500, 400}));

    // Created after the setters above, so the count covers the single change made on the layout
    // side.
    QSignalSpy moved(window, &DockWindowNode::geometryChanged);
    model.setWidth(510);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(window->width(), 510.0);

    // Closing the window takes its panel out of the layout too, so Orders is no longer found.
    surface->closeWindow(window);
    EXPECT_EQ(surface->windowCount(), 0);
    EXPECT_EQ(find(u"Orders"_s), nullptr);
}

TEST_F(DockSurfaceTest, OperationsRefuseWhatTheyCannotDo)
{
    DockNode* log = node(u"Log"_s);
    DockNode* chart = node(u"Chart"_s);
    find(u"Log"_s)->setCanFloat(false);
    const struct {
        const char* what;
        std::function<bool()> run;
    } cases[] = {
        {"close nothing", [&] { return surface->close(nullptr); }},
        {"move nothing", [&] { return surface->move(nullptr, node(u"BottomDock"_s), 0); }},
        {"move into nothing", [&] { return surface->move(log, nullptr, 0); }},
        {"move into a panel", [&] { return surface->move(log, chart, 0); }},
        {"move a tool among documents",
         [&] { return surface->move(log, node(u"Documents"_s), 0); }},
        {"move a document among tools",
         [&] { return surface->move(chart, node(u"BottomDock"_s), 0); }},
        {"float nothing", [&] { return surface->floatPanel(nullptr, 0, 0, 1, 1) != nullptr; }},
        {"float a panel that may not float",
         [&] { return surface->floatPanel(log, 0, 0, 1, 1) != nullptr; }},
        {"resize with a panel", [&] { return surface->resizeSplit(log, 0.1); }},
        {"resize with nothing", [&] { return surface->resizeSplit(nullptr, 0.1); }},
    };
    // The layout's full text is compared at the end, so a refused operation that still altered
    // something written there is caught even though it returned false.
    const QByteArray before = DockLayoutJson::write(*root);
    for (const auto& c : cases) {
        EXPECT_FALSE(c.run()) << c.what;
    }
    // These two give no result to test; the text comparison alone judges them.
    surface->activate(nullptr);
    surface->closeWindow(nullptr);
    EXPECT_EQ(DockLayoutJson::write(*root), before);
}

TEST_F(DockSurfaceTest, ALayoutThatOutlivesItsSurfaceStaysUsable)
{
    // Nodes made for every object, a floating window among them.
    ASSERT_TRUE(surface->floatPanel(node(u"Orders"_s), 0, 0, 100, 100));
    surface.reset();
    // Every list the nodes followed changes after they are gone; ASan sees any call into one.
    ASSERT_TRUE(factory->closeDockable(find(u"Events"_s)));
    ASSERT_TRUE(factory->closeDockable(find(u"Tasks"_s)));
    ASSERT_TRUE(factory->moveDockable(find(u"Log"_s), dock(u"PropertiesDock"_s), 0));
    ASSERT_TRUE(factory->floatDockable(*layout, find(u"Scanner"_s), {0, 0, 10, 10}));
    // Two windows are open now, one for Orders and one for Scanner; closing one leaves the single
    // window expected below.
    factory->closeWindow(root->windows()->at(0));
    find(u"Chart"_s)->setTitle(u"Other"_s);
    EXPECT_EQ(root->windows()->size(), 1);
}

} // namespace
} // namespace vexlane
