// The workspace's dock factory: panels, the default layout, initialisation.
#include <gtest/gtest.h>

#include <cmath>

#include "DockTestSupport.h"
#include "app/docks/layout/DockLayoutJson.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"
#include "base/Error.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

using test::idOf;

// Walks dock layouts made by DocksFactory, or read from JSON, and checks their structure and what
// initLayout attaches to them. A DockLayout owns the objects the factory creates, while the tests
// hold raw pointers into it, so each layout must stay alive for as long as its tree is read. A
// tree comes from createLayout, from DockLayoutJson::read or from single creators; initLayout or
// addDockable then connects it to the factory, the tables and the model. The helpers look docks up
// by id and turn their children into id lists, so that expected trees can be written as plain
// text.
DockableBase* byId(const DockFactory& factory, DockableBase* root, const char* id)
{
    const QString wanted = QString::fromLatin1(id);
    return factory.findDockable(root, [&](DockableBase* d) { return d->id() == wanted; });
}

// Writes each splitter as "|", so an expected list fixes where the splitters stand without relying
// on their ids. A dock whose list was never made gives an empty result, the same as a dock with an
// empty list.
QStringList childIds(const DockBase* dock)
{
    QStringList ids;
    if (dock->visibleDockables())
        for (const DockableBase* child : *dock->visibleDockables())
            ids.append(child->dockClass() == DockClass::DocksSplitter ? QStringLiteral("|")
                                                                      : idOf(child));
    return ids;
}

// The id picks the panel class, and an id that is not known gives a chart. The match is
// case-sensitive: "tasks" gives a chart, not the tasks panel. Such a chart takes "Chart" as its
// own id and title, so the id that was asked for is not kept.
TEST(DocksFactory, PanelsByIdAndAChartForAnyOtherId)
{
    struct Case {
        const char* id;
        DockClass dockClass;
        const char* name;
    };
    const Case cases[] = {
        {"Tasks", DockClass::TasksPanel, "Tasks"},
        {"Workers", DockClass::WorkersPanel, "Workers"},
        {"Scanner", DockClass::ScannerPanel, "Scanner"},
        {"Orders", DockClass::OrdersPanel, "Orders"},
        {"Events", DockClass::EventsPanel, "Events"},
        {"Log", DockClass::LogPanel, "Log"},
        {"Properties", DockClass::PropertiesPanel, "Properties"},
        {"Chart", DockClass::ChartPanel, "Chart"},
        {"Foo", DockClass::ChartPanel, "Chart"},
        {"tasks", DockClass::ChartPanel, "Chart"},
        {"", DockClass::ChartPanel, "Chart"},
    };
    DocksFactory factory;
    DockLayout layout;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DockableBase* panel = factory.createPanel(layout, QString::fromLatin1(c.id));
        EXPECT_EQ(panel->dockClass(), c.dockClass);
        EXPECT_EQ(panel->id(), QString::fromLatin1(c.name));
        EXPECT_EQ(panel->title(), QString::fromLatin1(c.name));
        // The layout passed to createPanel takes ownership, even though the panel has not been put
        // into any dock yet.
        EXPECT_TRUE(layout.owns(panel));
    }
}

// Compares the whole tree with a table of expected rows, one for each dock. Ids are the only link
// between a row and its dock, so renaming a dock in the factory means changing its own row, its
// children's parent and its parent's child list.
TEST(DocksFactory, DefaultLayoutTree)
{
    // id, class, owner's id, proportion (NaN: not set), orientation or alignment,
    // children ("|" a splitter), active child.
    struct Row {
        const char* id;
        DockClass dockClass;
        // An empty parent stands for no owner; the loop turns it into "-", which is what idOf
        // gives for null.
        const char* parent;
        double proportion;
        // Read as the orientation of a ProportionalDock or the alignment of a ToolDock. Rows of
        // other classes carry -99, which is never compared.
        int direction;
        QStringList children;
        // "-" means that the dock has no active child.
        const char* active;
    };
    // NaN differs from itself under ==, so an unset proportion can only be matched through
    // sameDouble.
    const double unset = test::kNaN;
    // Proportions of docks that share an owner add up to 1: 0.24 + 0.56 + 0.2 in Main, 0.45 + 0.55
    // in Left, 0.62 + 0.38 in Centre. Changing one means changing its neighbours too.
    const Row rows[] = {
        {"Root", DockClass::DocksRootDock, "", unset, -99, {u"Main"_s}, "Main"},
        {"Main",
         DockClass::DocksProportionalDock,
         "Root",
         unset,
         0,
         {u"Left"_s, u"|"_s, u"Centre"_s, u"|"_s, u"PropertiesDock"_s},
         "-"},
        {"Left",
         DockClass::DocksProportionalDock,
         "Main",
         0.24,
         1,
         {u"TasksDock"_s, u"|"_s, u"WorkersDock"_s},
         "-"},
        {"TasksDock", DockClass::DocksToolDock, "Left", 0.45, 0, {u"Tasks"_s}, "Tasks"},
        {"WorkersDock", DockClass::DocksToolDock, "Left", 0.55, 0, {u"Workers"_s}, "Workers"},
        {"Centre",
         DockClass::DocksProportionalDock,
         "Main",
         0.56,
         1,
         {u"Documents"_s, u"|"_s, u"BottomDock"_s},
         "-"},
        {"Documents", DockClass::DocksDocumentDock, "Centre", 0.62, -99, {u"Chart"_s}, "Chart"},
        {"BottomDock",
         DockClass::DocksToolDock,
         "Centre",
         0.38,
         1,
         {u"Events"_s, u"Orders"_s, u"Log"_s, u"Scanner"_s},
         "Events"},
        {"PropertiesDock",
         DockClass::DocksToolDock,
         "Main",
         0.2,
         2,
         {u"Properties"_s},
         "Properties"},
    };
    DocksFactory factory;
    const auto layout = factory.createLayout();
    RootDock* root = layout->root();
    ASSERT_TRUE(root);
    factory.initLayout(root);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        DockableBase* found = byId(factory, root, r.id);
        // The cast gives null both for an id that is not found and for a panel standing where a
        // dock is expected, so the one assertion below covers both.
        auto* dock = dynamic_cast<DockBase*>(found);
        ASSERT_TRUE(dock);
        EXPECT_EQ(dock->dockClass(), r.dockClass);
        EXPECT_EQ(idOf(dock->owner()), QString::fromLatin1(r.parent[0] ? r.parent : "-"));
        EXPECT_TRUE(sameDouble(dock->proportion(), r.proportion)) << dock->proportion();
        // The casts choose which meaning of direction applies. The root and document docks match
        // neither and skip both checks.
        if (auto* row = dynamic_cast<ProportionalDock*>(dock)) {
            EXPECT_EQ(int(row->orientation()), r.direction);
        }
        if (auto* tools = dynamic_cast<ToolDock*>(dock)) {
            EXPECT_EQ(int(tools->alignment()), r.direction);
        }
        EXPECT_EQ(childIds(dock), r.children);
        EXPECT_EQ(idOf(dock->activeDockable()), QString::fromLatin1(r.active));
    }
    EXPECT_EQ(idOf(root->defaultDockable()), QStringLiteral("Main"));
    // The loop has already stopped the test if there is no Documents dock, so the result of the
    // lookup is used directly here.
    EXPECT_FALSE(
        dynamic_cast<DocksDocumentDock*>(byId(factory, root, "Documents"))->isCollapsable());
    // The four pinned lists exist but are empty, while the hidden dockables and windows further
    // down stay null. Code that reads a fresh layout has to tell an empty list from one that was
    // never made.
    for (DockableList* pinned : {root->leftPinnedDockables(), root->rightPinnedDockables(),
                                 root->topPinnedDockables(), root->bottomPinnedDockables()}) {
        ASSERT_TRUE(pinned);
        EXPECT_TRUE(pinned->isEmpty());
    }
    EXPECT_EQ(root->hiddenDockables(), nullptr);
    EXPECT_EQ(root->windows(), nullptr);
}

// One factory must build independent trees, or changing one workspace layout would change the
// other.
TEST(DocksFactory, TwoLayoutsShareNoObject)
{
    DocksFactory factory;
    const auto first = factory.createLayout();
    const auto second = factory.createLayout();
    // Without this check two empty layouts would pass the comparison of counts below.
    ASSERT_GT(first->objectCount(), 0);
    EXPECT_EQ(first->objectCount(), second->objectCount());
    QList<DockableBase*> inFirst;
    // The predicate refuses every dockable, so the search never ends early and visits the whole
    // tree, which turns findDockable into a collector.
    factory.findDockable(first->root(), [&](DockableBase* d) {
        inFirst.append(d);
        return false;
    });
    // Two of the splitters are in Main, one is in Left and one in Centre.
    EXPECT_EQ(inFirst.size(), 21); // 9 docks, 4 splitters, 8 panels
    for (DockableBase* d : inFirst) {
        EXPECT_TRUE(first->owns(d));
        EXPECT_FALSE(second->owns(d));
        if (auto* dock = dynamic_cast<DockBase*>(d)) {
            // The child lists are objects owned by a layout as well, so they are checked apart
            // from the docks that hold them.
            EXPECT_FALSE(second->owns(dock->visibleDockables()));
        }
    }
}

// An empty panel list is refused with an exception, so a tool dock made through tools() has at
// least one panel to show.
TEST(DocksFactory, ToolsNeedAPanel)
{
    DocksFactory factory;
    DockLayout layout;
    EXPECT_THROW(factory.tools(layout, QStringLiteral("T"), 0.5, {}), ArgumentException);
}

TEST(DocksFactory, CreatorsMakeOnlyTheProgramsClasses)
{
    DocksFactory factory;
    DockLayout layout;
    // The calls go through the base class, so code that knows only DockFactory still receives the
    // program's own dock classes.
    DockFactory& kit = factory;
    EXPECT_EQ(kit.createRootDock(layout)->dockClass(), DockClass::DocksRootDock);
    EXPECT_EQ(kit.createProportionalDock(layout)->dockClass(), DockClass::DocksProportionalDock);
    EXPECT_EQ(kit.createToolDock(layout)->dockClass(), DockClass::DocksToolDock);
    EXPECT_EQ(kit.createDocumentDock(layout)->dockClass(), DockClass::DocksDocumentDock);
    EXPECT_EQ(kit.createProportionalDockSplitter(layout)->dockClass(), DockClass::DocksSplitter);
    EXPECT_EQ(kit.createDockWindow(layout)->dockClass(), DockClass::DocksDockWindow);
}

// Tables and model as the workspace gives them: one table object per panel class.
struct Live {
    QObject model;
    // Plain QObjects are enough because the tests compare addresses alone; separate objects reveal
    // a panel that was given another panel's table.
    QObject tasks, workers, orders, events, log, properties;

    // The returned function captures this, so a Live must outlive the factory that holds it. The
    // tests declare Live before the factory, and locals are destroyed in reverse order.
    DocksFactory::TableLookup lookup()
    {
        return [this](const TablePanel& panel) -> QObject* {
            switch (panel.dockClass()) {
            case DockClass::TasksPanel:
                return &tasks;
            case DockClass::WorkersPanel:
                return &workers;
            case DockClass::OrdersPanel:
                return &orders;
            case DockClass::EventsPanel:
                return &events;
            case DockClass::LogPanel:
                return &log;
            case DockClass::PropertiesPanel:
                return &properties;
            // The scanner panel ends up here: it is a TablePanel for which this lookup has no
            // table.
            default:
                return nullptr;
            }
        };
    }

    // Checks every table panel and the chart after initLayout. The scanner must still get the
    // model and the factory although its table is null, so a missing table must not cut the set-up
    // short.
    void expectAttached(DockFactory& factory, RootDock* root)
    {
        const std::pair<const char*, QObject*> tables[] = {
            {"Tasks", &tasks},    {"Workers", &workers}, {"Orders", &orders},
            {"Events", &events},  {"Log", &log},         {"Properties", &properties},
            {"Scanner", nullptr},
        };
        for (const auto& [id, table] : tables) {
            SCOPED_TRACE(id);
            auto* panel = dynamic_cast<TablePanel*>(byId(factory, root, id));
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->table(), table);
            EXPECT_EQ(panel->model(), &model);
            EXPECT_EQ(panel->factory(), &factory);
        }
        // The chart is no TablePanel, so it is found by class and checked for the model only,
        // along with its place in the Documents dock.
        auto* chart = dynamic_cast<ChartPanel*>(factory.findDockable(
            root, [](DockableBase* d) { return d->dockClass() == DockClass::ChartPanel; }));
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->model(), &model);
        EXPECT_EQ(idOf(chart->owner()), QStringLiteral("Documents"));
    }
};

TEST(DocksFactory, InitLayoutAttachesTablesAndModel)
{
    Live live;
    DocksFactory factory(live.lookup(), &live.model);
    const auto layout = factory.createLayout();
    factory.initLayout(layout->root());
    live.expectAttached(factory, layout->root());
}

// A layout read from JSON arrives without owners, tables or model, and initLayout fills them in.
// The checks before the call prove that the values seen afterwards come from it.
TEST(DocksFactory, LoadedPanelsGetTheirTablesAtInitLayout)
{
    Live live;
    DocksFactory factory(live.lookup(), &live.model);
    const auto layout = DockLayoutJson::read(test::goldenLayout("default-layout.json"));
    ASSERT_TRUE(layout);
    RootDock* root = layout->root();
    // The search goes down from the root through the child lists, so it works before any owner is
    // set.
    auto* tasks = dynamic_cast<TablePanel*>(factory.findDockable(
        root, [](DockableBase* d) { return d->dockClass() == DockClass::TasksPanel; }));
    ASSERT_TRUE(tasks);
    EXPECT_EQ(tasks->table(), nullptr);
    EXPECT_EQ(tasks->model(), nullptr);
    EXPECT_EQ(tasks->owner(), nullptr);
    factory.initLayout(root);
    live.expectAttached(factory, root);
    EXPECT_EQ(idOf(tasks->owner()), QStringLiteral("TasksDock"));
}

// Panels outside the main tree need their tables as well: initLayout has to go into the windows
// and the pinned lists, not only the visible children.
TEST(DocksFactory, InitLayoutReachesFloatingWindowsAndPinnedPanelsOnce)
{
    Live live;
    DocksFactory factory(live.lookup(), &live.model);
    const auto layout = DockLayoutJson::read(test::goldenLayout("rich-layout.json"));
    ASSERT_TRUE(layout);
    RootDock* root = layout->root();
    factory.initLayout(root);
    // The steps below follow the shape of rich-layout.json: the first window, the first dock in
    // its layout, then the first panel in that dock. Changing that file can break them.
    DockWindow* window = root->windows()->at(0);
    EXPECT_EQ(window->factory(), &factory);
    auto* orders = dynamic_cast<OrdersPanel*>(
        dynamic_cast<DockBase*>(window->layout()->visibleDockables()->at(0))
            ->visibleDockables()
            ->at(0));
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->table(), &live.orders);
    // A pinned panel keeps the owner it came from.
    DockableBase* scanner = root->bottomPinnedDockables()->at(0);
    EXPECT_EQ(idOf(scanner->owner()), QStringLiteral("Tools"));
    EXPECT_EQ(scanner->factory(), &factory);
}

// The root is listed among its own children, so a walk that did not notice a repeated dock would
// never return.
TEST(DocksFactory, InitLayoutEndsOnADockThatHoldsItself)
{
    // Made in code: the layout file reader refuses such a graph.
    const auto layout = std::make_shared<DockLayout>();
    DocksFactory factory;
    RootDock* root = factory.createRootDock(*layout);
    layout->setRoot(root);
    DockableBase* log = factory.createPanel(*layout, u"Log");
    log->setOwner(root);
    // The root stands before the log panel on purpose: finding the factory on the log panel
    // afterwards proves that the walk carried on past the loop instead of giving up there.
    root->setVisibleDockables(factory.createList(*layout, {root, log}));
    factory.initLayout(layout->root());
    EXPECT_EQ(layout->root()->factory(), &factory);
    EXPECT_EQ(layout->root()->visibleDockables()->at(1)->factory(), &factory);
    // A predicate that refuses everything forces a full search, which must also end on the loop
    // and then give null.
    EXPECT_EQ(factory.findDockable(layout->root(), [](DockableBase*) { return false; }), nullptr);
}

// A single addDockable call makes the missing child list, sets the owner and attaches the table,
// so a panel added later needs no further initLayout.
TEST(DocksFactory, AddDockableMakesTheListAndInitialises)
{
    Live live;
    DocksFactory factory(live.lookup(), &live.model);
    DockLayout layout;
    DocksToolDock* dock = factory.createToolDock(layout);
    DockableBase* panel = factory.createPanel(layout, u"Log");
    factory.addDockable(layout, dock, panel);
    ASSERT_TRUE(dock->visibleDockables());
    EXPECT_EQ(dock->visibleDockables()->items(), QList<DockableBase*>{panel});
    EXPECT_EQ(panel->owner(), dock);
    // The static cast relies on createPanel making a LogPanel for the id "Log", as the first test
    // checks.
    EXPECT_EQ(static_cast<LogPanel*>(panel)->table(), &live.log);
    // Only the panel is passed, so the dock has to be reached through the owner that addDockable
    // set; the call must come after it. setFocusedDockable is given the dock as well.
    factory.setActiveDockable(panel);
    EXPECT_EQ(dock->activeDockable(), panel);
    factory.setFocusedDockable(dock, panel);
    EXPECT_EQ(dock->focusedDockable(), panel);
}

} // namespace
} // namespace vexlane
