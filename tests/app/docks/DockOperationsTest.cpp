// Rearranging a layout: closing, floating, moving and resizing, and what the model's lists
// and factory links report along the way. Every state saves and loads to the same shape.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "DockTestSupport.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

using test::idOf;

/// The layout's tree as text: class, id, share, active and focused child, children; then
/// its floating windows. Ids are not unique, so children are described in place.
QString shape(const DockableBase* d)
{
    // A window without a layout, or a null entry in a child list, is printed as a word, so the
    // recursion below needs no checks of its own.
    if (!d)
        return QStringLiteral("null");
    // Only the part of the type name after its last dot is kept.
    QString out = QString::fromLatin1(d->typeName()).section(u'.', -1) + u':' + idOf(d);
    // A share that is not finite counts as unset and is left out. Twelve significant digits hide
    // tiny rounding differences here; the comparison of saved text in expectSavesAndLoads is the
    // stricter one.
    if (std::isfinite(d->proportion()))
        out += u'@' + QString::number(d->proportion(), 'g', 12);
    // Panels have no children or active state, so the recursion ends at them.
    const auto* dock = dynamic_cast<const DockBase*>(d);
    if (!dock)
        return out;
    // Active and focused children are given by id alone, so this text cannot tell apart two
    // siblings that share an id.
    out += u"[a=" + idOf(dock->activeDockable()) + u" f=" + idOf(dock->focusedDockable()) +
           (dock->isActive() ? u" on" : u"") + u' ';
    // A null list and an empty list print alike.
    if (dock->visibleDockables()) {
        for (const DockableBase* child : *dock->visibleDockables())
            out += shape(child) + u' ';
    }
    out += u']';
    // Floating windows hang off a root dock. Hidden and pinned panels are not printed, so a
    // difference there shows only in the saved text.
    if (const auto* root = dynamic_cast<const RootDock*>(d); root && root->windows()) {
        for (const DockWindow* w : *root->windows())
            out += u" window(" + QString::number(w->x()) + u',' + QString::number(w->y()) + u',' +
                   QString::number(w->width()) + u',' + QString::number(w->height()) + u' ' +
                   shape(w->layout()) + u')';
    }
    return out;
}

/// Saves `root`, loads the text and checks that the loaded layout has the same shape and
/// saves to the same text.
void expectSavesAndLoads(const RootDock* root)
{
    const QByteArray text = DockLayoutJson::write(*root);
    const auto loaded = DockLayoutJson::read(text);
    // A fatal failure returns from this helper alone, before the null layout is used. A caller
    // that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(loaded);
    EXPECT_EQ(shape(loaded->root()), shape(root));
    // Saving the loaded layout again covers whatever the shape leaves out, provided it is written
    // at all.
    EXPECT_EQ(DockLayoutJson::write(*loaded->root()), text);
}

/// Each child's owner is its dock, each active child is among the children, the shares of
/// each proportional dock's children (splitters aside) sum to 1; each floating window is
/// linked both ways with its root. Walks the main layout and its windows.
void expectConsistent(const RootDock* root)
{
    // One set serves the main tree and the windows, so a dockable that sits in two places at once,
    // such as a floated panel left behind in its old dock, is reported.
    QSet<const DockableBase*> seen;
    // The lambda calls itself by name, hence std::function. It returns void because the ASSERT
    // macros return from it; a failure in one child ends that child's walk, and its parent goes on
    // to the next.
    const std::function<void(const DockableBase*)> walk = [&](const DockableBase* d) {
        // Stopping here also keeps a cycle in the tree from recursing without end.
        ASSERT_FALSE(seen.contains(d)) << idOf(d).toStdString();
        seen.insert(d);
        const auto* dock = dynamic_cast<const DockBase*>(d);
        if (!dock)
            return;
        const DockableList* children = dock->visibleDockables();
        // An active child together with a null list is a failure too; having no active child is
        // allowed.
        if (dock->activeDockable()) {
            ASSERT_TRUE(children && children->contains(dock->activeDockable()))
                << idOf(dock).toStdString();
        }
        if (dock->focusedDockable()) {
            ASSERT_TRUE(children && children->contains(dock->focusedDockable()))
                << idOf(dock).toStdString();
        }
        if (!children)
            return;
        // Splitters take a place in the list but hold no share, so they count towards neither the
        // sum nor the number of parts.
        double sum = 0;
        int parts = 0;
        for (const DockableBase* child : *children) {
            ASSERT_EQ(child->owner(), dock) << idOf(child).toStdString();
            if (child->dockClass() != DockClass::DocksSplitter) {
                sum += child->proportion();
                ++parts;
            }
            walk(child);
        }
        // A dock without parts has no sum to check. A single unset (NaN) share makes the whole sum
        // NaN, which fails the comparison. The tolerance leaves room for rounding that builds up
        // over many rearrangements.
        if (dock->dockClass() == DockClass::DocksProportionalDock && parts > 0) {
            EXPECT_NEAR(sum, 1.0, 1e-9) << idOf(dock).toStdString();
        }
    };
    walk(root);
    if (root->windows()) {
        for (const DockWindow* w : *root->windows()) {
            // Outside the lambda, a failed ASSERT leaves expectConsistent itself, so the lines
            // below can rely on the layout.
            ASSERT_TRUE(w->layout());
            EXPECT_EQ(w->layout()->window(), w);
            EXPECT_EQ(w->owner(), root);
            walk(w->layout());
        }
    }
}

// Gives each test a fresh default layout. Its main row holds Left, Centre and PropertiesDock with
// shares 0.24, 0.56 and 0.2, and BottomDock starts as Events, Orders, Log, Scanner with Events
// active. The numbers and lists expected in the tests derive from these.
class DockOperations : public ::testing::Test {
protected:
    // The random test also calls this by hand to start over. The new layout replaces the old one,
    // so pointers taken from the old tree must not be used afterwards.
    void SetUp() override
    {
        layout = factory.createLayout();
        root = layout->root();
        factory.initLayout(root);
    }

    // Returns null when no dockable has the id. The search covers floating windows as well as the
    // main tree, and callers use the null to show that something is gone.
    DockableBase* find(const char* id) const
    {
        const QString wanted = QString::fromLatin1(id);
        return factory.findDockable(root, [&](DockableBase* d) { return d->id() == wanted; });
    }
    // Null for a missing id and also for a panel, which is no dock.
    DockBase* dock(const char* id) const { return dynamic_cast<DockBase*>(find(id)); }
    // Needs the id of an existing dock that has a child list. Splitters appear as "|", so a test
    // sees both their number and their places.
    QStringList childIds(const char* id) const
    {
        QStringList ids;
        for (const DockableBase* child : *dock(id)->visibleDockables())
            ids.append(child->dockClass() == DockClass::DocksSplitter ? QStringLiteral("|")
                                                                      : idOf(child));
        return ids;
    }

    // Declared before the layout and so destroyed after it: members go in reverse order, and the
    // layout's objects never outlive their factory in these tests.
    DocksFactory factory;
    std::shared_ptr<DockLayout> layout;
    RootDock* root = nullptr;
};

TEST_F(DockOperations, ClosingPanels)
{
    // The active panel closes: its right-hand neighbour, now first, becomes active.
    ASSERT_TRUE(factory.closeDockable(find("Events")));
    EXPECT_EQ(childIds("BottomDock"), (QStringList{u"Orders"_s, u"Log"_s, u"Scanner"_s}));
    // Events was at index 0; once it is gone Orders has moved into that place.
    EXPECT_EQ(idOf(dock("BottomDock")->activeDockable()), u"Orders"_s);
    expectConsistent(root);
    expectSavesAndLoads(root);

    // A panel further along: the one before it becomes active.
    factory.setActiveDockable(find("Log"));
    ASSERT_TRUE(factory.closeDockable(find("Log")));
    // Log was at index 1 of Orders, Log, Scanner, so the choice falls on index 0 and not on
    // Scanner, which moved up into Log's place.
    EXPECT_EQ(idOf(dock("BottomDock")->activeDockable()), u"Orders"_s);

    // The last panel of a collapsable dock: the dock goes with one splitter.
    ASSERT_TRUE(factory.closeDockable(find("Tasks")));
    EXPECT_EQ(find("TasksDock"), nullptr);
    // No "|" is left: a splitter needs a part on either side. The remaining dock then takes the
    // whole share.
    EXPECT_EQ(childIds("Left"), QStringList{u"WorkersDock"_s});
    EXPECT_DOUBLE_EQ(find("WorkersDock")->proportion(), 1.0);
    expectConsistent(root);
    expectSavesAndLoads(root);

    // The documents dock stays, empty.
    ASSERT_TRUE(factory.closeDockable(find("Chart")));
    // The child list is still there, only empty, and the dock keeps its place and its splitter in
    // Centre.
    EXPECT_EQ(childIds("Documents"), QStringList{});
    EXPECT_EQ(dock("Documents")->activeDockable(), nullptr);
    EXPECT_EQ(childIds("Centre"), (QStringList{u"Documents"_s, u"|"_s, u"BottomDock"_s}));
    expectConsistent(root);
    expectSavesAndLoads(root);

    // Emptying the left column takes it, and a splitter, out of the main row; the two
    // remaining shares grow in their ratio to fill the row.
    ASSERT_TRUE(factory.closeDockable(find("Workers")));
    // The removal climbs: without Workers, WorkersDock is empty and goes, which empties Left,
    // which goes in turn.
    EXPECT_EQ(find("Left"), nullptr);
    EXPECT_EQ(childIds("Main"), (QStringList{u"Centre"_s, u"|"_s, u"PropertiesDock"_s}));
    // Left's 0.24 is gone and 0.56 + 0.2 = 0.76 remains. Dividing by that gives Centre about 0.737
    // and PropertiesDock about 0.263, which again sum to 1.
    EXPECT_NEAR(find("Centre")->proportion(), 0.56 / 0.76, 1e-12);
    expectConsistent(root);
    expectSavesAndLoads(root);

    // A panel that may not be closed stays.
    find("Properties")->setCanClose(false);
    EXPECT_FALSE(factory.closeDockable(find("Properties")));
    EXPECT_EQ(childIds("PropertiesDock"), QStringList{u"Properties"_s});
}

TEST_F(DockOperations, FloatingAPanelAndClosingItsWindow)
{
    // The pointer is kept because floating moves this very object; the checks below compare
    // addresses, not ids.
    DockableBase* orders = find("Orders");
    DockWindow* window = factory.floatDockable(*layout, orders, {120, 80, 400, 300});
    ASSERT_TRUE(window);
    ASSERT_TRUE(root->windows());
    EXPECT_EQ(root->windows()->items(), QList<DockWindow*>{window});
    EXPECT_EQ(window->dockClass(), DockClass::DocksDockWindow);
    EXPECT_EQ((DockRect{window->x(), window->y(), window->width(), window->height()}),
              (DockRect{120, 80, 400, 300}));
    RootDock* inner = window->layout();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->dockClass(), DockClass::DocksRootDock);
    EXPECT_EQ(inner->window(), window);
    // The pinned lists of a floating root must exist even though nothing is pinned; null would
    // fail here.
    for (DockableList* pins : {inner->leftPinnedDockables(), inner->rightPinnedDockables(),
                               inner->topPinnedDockables(), inner->bottomPinnedDockables()}) {
        ASSERT_TRUE(pins);
        EXPECT_TRUE(pins->isEmpty());
    }
    // The window's root holds the new tool dock directly, with no proportional dock between them.
    auto* tools = dynamic_cast<DockBase*>(inner->visibleDockables()->at(0));
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->dockClass(), DockClass::DocksToolDock);
    EXPECT_EQ(tools->visibleDockables()->items(), QList<DockableBase*>{orders});
    EXPECT_EQ(orders->owner(), tools);
    EXPECT_EQ(tools->activeDockable(), orders);
    EXPECT_TRUE(tools->isActive());
    EXPECT_EQ(childIds("BottomDock"), (QStringList{u"Events"_s, u"Log"_s, u"Scanner"_s}));
    // The floated panel is still found, and only once.
    EXPECT_EQ(find("Orders"), orders);
    expectConsistent(root);
    expectSavesAndLoads(root);

    // A chart floats into a document dock.
    DockWindow* charts = factory.floatDockable(*layout, find("Chart"), {0, 0, 300, 200});
    ASSERT_TRUE(charts);
    // The kind of dock made for the window follows the panel: a tool dock for Orders above, a
    // document dock here.
    EXPECT_EQ(charts->layout()->visibleDockables()->at(0)->dockClass(),
              DockClass::DocksDocumentDock);
    EXPECT_EQ(childIds("Documents"), QStringList{});
    expectSavesAndLoads(root);

    factory.closeWindow(window);
    EXPECT_EQ(root->windows()->items(), QList<DockWindow*>{charts});
    // Closing a window closes what is in it; Orders does not go back to BottomDock.
    EXPECT_EQ(find("Orders"), nullptr);
    expectConsistent(root);
    expectSavesAndLoads(root);

    // Moving the last panel out of a window ends the window.
    ASSERT_TRUE(factory.moveDockable(find("Chart"), dock("Documents"), 0));
    // The window list stays in place, empty, rather than becoming null.
    EXPECT_TRUE(root->windows()->isEmpty());
    expectSavesAndLoads(root);

    find("Log")->setCanFloat(false);
    // A refused float returns null instead of a window.
    EXPECT_EQ(factory.floatDockable(*layout, find("Log"), {0, 0, 10, 10}), nullptr);
}

TEST_F(DockOperations, MovingAPanelBetweenDocks)
{
    DockableBase* events = find("Events");
    // Index 1 puts the panel after Properties, the only one there.
    ASSERT_TRUE(factory.moveDockable(events, dock("PropertiesDock"), 1));
    EXPECT_EQ(childIds("PropertiesDock"), (QStringList{u"Properties"_s, u"Events"_s}));
    EXPECT_EQ(events->owner(), dock("PropertiesDock"));
    // A moved panel arrives active and focused, and its new dock becomes the active one.
    EXPECT_EQ(dock("PropertiesDock")->activeDockable(), events);
    EXPECT_EQ(dock("PropertiesDock")->focusedDockable(), events);
    EXPECT_TRUE(dock("PropertiesDock")->isActive());
    // The dock it left picks a new active panel as it does on closing: Events was first, so Orders
    // follows.
    EXPECT_EQ(idOf(dock("BottomDock")->activeDockable()), u"Orders"_s);
    expectConsistent(root);
    expectSavesAndLoads(root);

    // Within one dock: a new place in its list. Activating elsewhere moves IsActive.
    ASSERT_TRUE(factory.moveDockable(find("Scanner"), dock("BottomDock"), 0));
    EXPECT_EQ(childIds("BottomDock"), (QStringList{u"Scanner"_s, u"Orders"_s, u"Log"_s}));
    EXPECT_TRUE(dock("BottomDock")->isActive());
    EXPECT_FALSE(dock("PropertiesDock")->isActive());

    // Tools go only into tool docks, documents only into document docks.
    EXPECT_FALSE(factory.moveDockable(find("Log"), dock("Documents"), 0));
    EXPECT_FALSE(factory.moveDockable(find("Chart"), dock("BottomDock"), 0));
    // Main is a proportional dock, so it takes neither kind of panel directly.
    EXPECT_FALSE(factory.moveDockable(find("Log"), dock("Main"), 0));
    expectConsistent(root);
}

TEST_F(DockOperations, SplitterDragKeepsThePairsSumAndStopsAtTheMinimum)
{
    // Child 1 is the splitter between Left (child 0) and Centre (child 2).
    DockableBase* splitter = dock("Main")->visibleDockables()->at(1);
    // The amount is added to the part before the splitter and taken from the one after: 0.24 + 0.1
    // = 0.34 and 0.56 - 0.1 = 0.46. The pair keeps its 0.8, and PropertiesDock is untouched.
    ASSERT_TRUE(factory.resizeSplit(splitter, 0.1));
    EXPECT_NEAR(find("Left")->proportion(), 0.34, 1e-12);
    EXPECT_NEAR(find("Centre")->proportion(), 0.46, 1e-12);
    // Far too large a drag is cut short, not refused: Centre stops at 0.05 and Left gets the rest
    // of the pair, 0.8 - 0.05 = 0.75.
    ASSERT_TRUE(factory.resizeSplit(splitter, 5));
    EXPECT_NEAR(find("Centre")->proportion(), 0.05, 1e-12);
    EXPECT_NEAR(find("Left")->proportion(), 0.75, 1e-12);
    ASSERT_TRUE(factory.resizeSplit(splitter, -5));
    EXPECT_NEAR(find("Left")->proportion(), 0.05, 1e-12);
    // The result tells whether the shares changed, so a drag further against the stop returns
    // false.
    EXPECT_FALSE(factory.resizeSplit(splitter, -0.01));   // already at the stop
    EXPECT_FALSE(factory.resizeSplit(find("Left"), 0.1)); // no splitter
    EXPECT_FALSE(factory.resizeSplit(splitter, std::nan("")));
    expectConsistent(root);
    expectSavesAndLoads(root);
}

TEST_F(DockOperations, RandomRearrangementsKeepTheInvariants)
{
    const QStringList ids{u"Tasks"_s,  u"Workers"_s, u"Scanner"_s,    u"Orders"_s,
                          u"Events"_s, u"Log"_s,     u"Properties"_s, u"Chart"_s};
    // Fixed seeds make a failure repeatable: the trace names the seed and the assertion message
    // the step.
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        SetUp();
        std::mt19937 rng(seed);
        // Gives 0 to n - 1. It divides by n, so n must not be 0; that is why the cases below first
        // check that their list is not empty.
        const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        for (int step = 0; step < 200; ++step) {
            // The docks and panels reachable now.
            QList<DockableBase*> panels, docks, splitters;
            // A copy, and null counts as no windows. It is rebuilt along with the other lists at
            // each step, because a rearrangement can take away what the pointers referred to.
            QList<DockWindow*> windows =
                root->windows() ? root->windows()->items() : QList<DockWindow*>{};
            // The search serves as a visitor here: a predicate that always returns false makes it
            // go through everything reachable. Root and proportional docks match no branch and are
            // left out.
            factory.findDockable(root, [&](DockableBase* d) {
                if (d->dockClass() == DockClass::DocksSplitter)
                    splitters.append(d);
                else if (dynamic_cast<ToolDock*>(d) || dynamic_cast<DocumentDock*>(d))
                    docks.append(d);
                else if (!dynamic_cast<DockBase*>(d))
                    panels.append(d);
                return false;
            });
            switch (pick(6)) {
            case 0:
                // Results are ignored in these cases; a refused operation is fine as long as the
                // layout stays consistent.
                if (!panels.isEmpty())
                    factory.closeDockable(panels[pick(int(panels.size()))]);
                break;
            case 1:
                if (!panels.isEmpty())
                    factory.floatDockable(*layout, panels[pick(int(panels.size()))],
                                          {double(pick(500)), double(pick(500)), 300, 200});
                break;
            case 2:
                if (!windows.isEmpty())
                    factory.closeWindow(windows[pick(int(windows.size()))]);
                break;
            case 3:
                // The pair is picked blindly, so a chart may meet a tool dock and be refused, and
                // an index of up to 3 may lie beyond the end of the target's list.
                if (!panels.isEmpty() && !docks.isEmpty())
                    factory.moveDockable(panels[pick(int(panels.size()))],
                                         static_cast<DockBase*>(docks[pick(int(docks.size()))]),
                                         pick(4));
                break;
            case 4:
                // Drags run from -0.4 to 0.396, enough to reach the minimum often.
                if (!splitters.isEmpty())
                    factory.resizeSplit(splitters[pick(int(splitters.size()))],
                                        (pick(200) - 100) / 250.0);
                break;
            default: {
                // Reopening, as the workspace's toolbar does.
                const QString id = ids[pick(int(ids.size()))];
                // This break leaves the switch, not the loop: the panel is already shown, and the
                // checks after the switch still run.
                if (factory.findDockable(root, [&](DockableBase* d) { return d->id() == id; }))
                    break;
                DockableBase* target = nullptr;
                for (DockableBase* d : docks) {
                    // True when both sides agree: Chart with a document dock, or another panel
                    // with a tool dock. For Log and a document dock it compares false with true
                    // and moves on.
                    if ((id == u"Chart") == (dynamic_cast<DocumentDock*>(d) != nullptr)) {
                        target = d;
                        break;
                    }
                }
                // Tool docks can disappear as they empty, so there may be no fitting dock; the
                // step then changes nothing.
                if (target) {
                    DockableBase* panel = factory.createPanel(*layout, id);
                    factory.addDockable(*layout, static_cast<DockBase*>(target), panel);
                    factory.setActiveDockable(panel);
                }
            }
            }
            // The wrapper ends the test at the first fatal failure. A wrong sum of shares is not
            // fatal, so it is recorded and the steps go on.
            ASSERT_NO_FATAL_FAILURE(expectConsistent(root)) << "step " << step;
            ASSERT_NO_FATAL_FAILURE(expectSavesAndLoads(root)) << "step " << step;
        }
    }
}

TEST(DockFoundations, ListsReportInsertionsAndRemovalsInOrder)
{
    DocksFactory factory;
    DockLayout layout;
    DockableBase* a = factory.createPanel(layout, u"Log");
    DockableBase* b = factory.createPanel(layout, u"Orders");
    // A list made with its items reports nothing.
    DockableList* list = factory.createList(layout, {a, b});
    QStringList seen;
    // Each report becomes a sign and an index, such as "+2" for an insertion at 2, so a single
    // list comparison checks kind, place and order.
    list->listen([&](DockListChange change, qsizetype index) {
        seen.append(
            (change == DockListChange::Inserted ? QStringLiteral("+") : QStringLiteral("-")) +
            QString::number(index));
    });
    EXPECT_TRUE(seen.isEmpty());

    // addDockable on a shown tool dock: one insertion, at the end.
    DocksToolDock* dock = factory.createToolDock(layout);
    dock->setVisibleDockables(list);
    DockableBase* c = factory.createPanel(layout, u"Events");
    factory.addDockable(layout, dock, c);
    // Log and Orders hold 0 and 1, so Events goes in at 2. Handing the list to the dock reported
    // nothing.
    EXPECT_EQ(seen, QStringList{u"+2"_s});

    seen.clear();
    // The list accepts a duplicate and becomes Events, Log, Orders, Events. Removing index 3 drops
    // the second Events, and Log is then found at 1. The failed second removal reports nothing; a
    // removal's index is the one the item had before it went.
    list->insert(0, c);
    list->removeAt(3);
    EXPECT_TRUE(list->removeOne(a));
    EXPECT_FALSE(list->removeOne(a));
    EXPECT_EQ(seen, (QStringList{u"+0"_s, u"-3"_s, u"-1"_s}));
}

TEST(DockFoundations, FindDockableReachesFloatingAndHiddenPanels)
{
    DocksFactory factory;
    auto layout = factory.createLayout();
    RootDock* root = layout->root();
    factory.initLayout(root);
    DockableBase* orders = factory.findDockable(
        root, [](DockableBase* d) { return d->id() == QStringLiteral("Orders"); });
    ASSERT_TRUE(factory.floatDockable(*layout, orders, {0, 0, 100, 100}));
    DockableBase* hidden = factory.createPanel(*layout, u"Scanner");
    // The main tree already has a Scanner, so the hidden panel gets an id of its own to be found
    // by.
    hidden->setId(QStringLiteral("Hidden"));
    root->setHiddenDockables(factory.createList(*layout, {hidden}));

    int visits = 0;
    const auto count = [&](const char* id) {
        // The counter is shared by reference across searches, so it has to be reset before the one
        // whose visits are compared.
        return factory.findDockable(root, [&, id](DockableBase* d) {
            ++visits;
            return d->id() == QString::fromLatin1(id);
        });
    };
    EXPECT_EQ(count("Orders"), orders);
    EXPECT_EQ(count("Hidden"), hidden);
    // A failed search visits each object once: the main tree, the hidden panel and the
    // window's root, tool dock and panel.
    visits = 0;
    EXPECT_EQ(count("None"), nullptr);
    // The set holds distinct objects, while visits counts calls. A panel reached by two routes
    // would add two to the count and one to the set, and the sizes would differ.
    QSet<DockableBase*> all;
    factory.findDockable(root, [&](DockableBase* d) {
        all.insert(d);
        return false;
    });
    EXPECT_EQ(visits, all.size());
    EXPECT_TRUE(all.contains(orders));
    EXPECT_TRUE(all.contains(hidden));
}

TEST(DockFoundations, ADestroyedFactoryRunsNoHook)
{
    // Declared outside the inner block so that the layout, and the raw pointers into it, outlive
    // the factory.
    auto layout = std::make_shared<DockLayout>();
    DockableBase* log = nullptr;
    DocksToolDock* dock = nullptr;
    DockWindow* window = nullptr;
    {
        DocksFactory factory;
        layout = factory.createLayout();
        factory.initLayout(layout->root());
        log = factory.findDockable(
            layout->root(), [](DockableBase* d) { return d->id() == QStringLiteral("Log"); });
        // The cast relies on Log's place in the default layout, directly inside a tool dock.
        dock = static_cast<DocksToolDock*>(log->owner());
        // Floating a panel adds a window with its own root, so that links made after initLayout
        // are covered too.
        window = factory.floatDockable(
            *layout,
            factory.findDockable(
                layout->root(), [](DockableBase* d) { return d->id() == QStringLiteral("Tasks"); }),
            {0, 0, 10, 10});
        ASSERT_TRUE(window);
        EXPECT_EQ(log->factory(), &factory);
    }
    // The factory is gone here. Its end must have cleared the link in each kind of object: panel,
    // dock, window and window root.
    EXPECT_EQ(log->factory(), nullptr);
    EXPECT_EQ(dock->factory(), nullptr);
    EXPECT_EQ(window->factory(), nullptr);
    EXPECT_EQ(window->layout()->factory(), nullptr);
    // Setters that would call a hook of the factory: none runs (ASan would see a freed one).
    static_cast<LogPanel*>(log)->setIsOpen(true);
    static_cast<LogPanel*>(log)->setDockingState(DockingWindowState::Floating);
    dock->setActiveDockable(log);
    dock->setFocusedDockable(log);
    // The setters still do their own work without a factory; only the hooks are skipped.
    EXPECT_EQ(dock->activeDockable(), log);
}

TEST(DockFoundations, LoneSurrogatesAreWrittenAsReplacementCharacters)
{
    DocksFactory factory;
    auto layout = factory.createLayout();
    RootDock* root = layout->root();
    DockableBase* chart = factory.findDockable(
        root, [](DockableBase* d) { return d->id() == QStringLiteral("Chart"); });
    // A lone high surrogate, a lone low one, and a pair that stays.
    chart->setTitle(QStringView(u"a\xD800"
                                "b")
                        .toString());
    chart->setDockGroup(QStringView(u"\xDC00").toString());
    root->setId(QStringView(u"x\xD83D\xDE00"
                            "\xD800")
                    .toString());
    // Only the loaded copy is checked below; the layout in memory keeps its lone surrogates.
    const auto loaded = DockLayoutJson::read(DockLayoutJson::write(*root));
    ASSERT_TRUE(loaded);
    // Found by class in the loaded layout, whose objects are separate from those changed above.
    DockableBase* read = factory.findDockable(
        loaded->root(), [](DockableBase* d) { return d->dockClass() == DockClass::ChartPanel; });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title(), QStringView(u"a\uFFFD"
                                         "b")
                                 .toString());
    EXPECT_EQ(read->dockGroup(), QStringView(u"\uFFFD").toString());
    // Replacement is per unpaired unit: the pair in the middle survives whole, and only the last
    // unit changes.
    EXPECT_EQ(loaded->root()->id(), QStringView(u"x\xD83D\xDE00"
                                                "\uFFFD")
                                        .toString());
}

} // namespace
} // namespace vexlane
