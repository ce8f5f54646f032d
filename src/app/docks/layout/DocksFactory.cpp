/*
 * Builds the default dock tree and creates the concrete dock, panel and window objects that go
 * into it. Each object comes from the DockLayout passed in, and the tree is put together from the
 * inside out: panels first, then the docks that list them, then the root handed to setRoot.
 * Building sets only ids, titles, proportions, alignments and lists. The table lookup and the
 * model are used later, when initDockable runs for a dockable, so a panel has neither until then.
 */
#include "app/docks/layout/DocksFactory.h"

#include "app/docks/layout/DockLayout.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"
#include "base/Error.h"

namespace vexlane {

namespace {

// The name serves as both id and title, so the title of a panel made here is also an id that
// createPanel accepts.
template <typename T> DockableBase* namedPanel(DockLayout& layout, const QString& name)
{
    T* panel = layout.create<T>();
    panel->setId(name);
    panel->setTitle(name);
    return panel;
}

} // namespace

// The model is held through a QPointer and not owned: once it is destroyed, panels initialised
// later get null instead of a dangling pointer.
DocksFactory::DocksFactory(TableLookup tables, QObject* model)
    : m_tables(std::move(tables)), m_model(model)
{
}

// The proportions of neighbours add up to 1: 0.24 + 0.56 + 0.2 across the main row, 0.45 + 0.55 in
// the left column and 0.62 + 0.38 in the centre. Whoever changes one should adjust its neighbours.
// The chart starts with 0.56 of the width and 0.62 of the height, about 35% of the area before the
// splitters take their share.
std::shared_ptr<DockLayout> DocksFactory::createLayout()
{
    auto layout = std::make_shared<DockLayout>();
    DockLayout& l = *layout;
    DockableBase* tasks = createPanel(l, u"Tasks");
    DockableBase* workers = createPanel(l, u"Workers");
    DockableBase* scanner = createPanel(l, u"Scanner");
    DockableBase* orders = createPanel(l, u"Orders");
    DockableBase* events = createPanel(l, u"Events");
    DockableBase* log = createPanel(l, u"Log");
    DockableBase* properties = createPanel(l, u"Properties");
    DockableBase* chart = createPanel(l, u"Chart");

    DocksProportionalDock* left =
        column(l, QStringLiteral("Left"), 0.24,
               {tools(l, QStringLiteral("TasksDock"), 0.45, {tasks}),
                tools(l, QStringLiteral("WorkersDock"), 0.55, {workers})});

    DocksDocumentDock* documents = createDocumentDock(l);
    documents->setId(QStringLiteral("Documents"));
    documents->setIsCollapsable(false);
    documents->setProportion(0.62);
    documents->setVisibleDockables(createList(l, {chart}));
    documents->setActiveDockable(chart);

    // Events comes first in the list, so tools() makes it the active panel of this dock.
    DocksToolDock* bottom =
        tools(l, QStringLiteral("BottomDock"), 0.38, {events, orders, log, scanner});
    // Replaces the left alignment that tools() gives to every dock it makes.
    bottom->setAlignment(Alignment::Bottom);

    DocksProportionalDock* centre = createProportionalDock(l);
    centre->setId(QStringLiteral("Centre"));
    centre->setOrientation(Orientation::Vertical);
    centre->setProportion(0.56);
    centre->setVisibleDockables(
        createList(l, {documents, createProportionalDockSplitter(l), bottom}));

    DocksToolDock* propertiesDock = tools(l, QStringLiteral("PropertiesDock"), 0.2, {properties});
    propertiesDock->setAlignment(Alignment::Right);

    DocksProportionalDock* main = createProportionalDock(l);
    main->setId(QStringLiteral("Main"));
    main->setOrientation(Orientation::Horizontal);
    // Splitters are entries of the list like the docks, so three docks make five entries here.
    main->setVisibleDockables(createList(l, {left, createProportionalDockSplitter(l), centre,
                                             createProportionalDockSplitter(l), propertiesDock}));

    DocksRootDock* root = createRootDock(l);
    root->setId(QStringLiteral("Root"));
    root->setVisibleDockables(createList(l, {main}));
    root->setActiveDockable(main);
    root->setDefaultDockable(main);
    // The root is handed over last, when the whole tree hangs below it.
    l.setRoot(root);
    return layout;
}

// Ids are compared exactly, with case: "orders" does not match "Orders" and falls through to the
// chart panel.
DockableBase* DocksFactory::createPanel(DockLayout& layout, QStringView id)
{
    const QString name = id.toString();
    if (id == u"Tasks")
        return namedPanel<TasksPanel>(layout, name);
    if (id == u"Workers")
        return namedPanel<WorkersPanel>(layout, name);
    if (id == u"Scanner")
        return namedPanel<ScannerPanel>(layout, name);
    if (id == u"Orders")
        return namedPanel<OrdersPanel>(layout, name);
    if (id == u"Events")
        return namedPanel<EventsPanel>(layout, name);
    if (id == u"Log")
        return namedPanel<LogPanel>(layout, name);
    if (id == u"Properties")
        return namedPanel<PropertiesPanel>(layout, name);
    // The fixed name is used, not the given id, so an unknown id does not survive in the panel.
    return namedPanel<ChartPanel>(layout, QStringLiteral("Chart"));
}

DocksToolDock* DocksFactory::tools(DockLayout& layout, const QString& id, double proportion,
                                   const QList<DockableBase*>& panels)
{
    // Tested before the dock is created, so a refused call adds nothing to the layout. The call to
    // first() below relies on it, as it needs a list that is not empty.
    if (panels.isEmpty())
        throw ArgumentException(QStringLiteral("A tool dock needs at least one panel."));
    DocksToolDock* dock = createToolDock(layout);
    dock->setId(id);
    dock->setProportion(proportion);
    dock->setAlignment(Alignment::Left);
    dock->setVisibleDockables(createList(layout, panels));
    dock->setActiveDockable(panels.first());
    return dock;
}

DocksProportionalDock* DocksFactory::column(DockLayout& layout, const QString& id,
                                            double proportion, const QList<DockableBase*>& docks)
{
    DocksProportionalDock* dock = createProportionalDock(layout);
    dock->setId(id);
    dock->setOrientation(Orientation::Vertical);
    dock->setProportion(proportion);
    DockableList* children = createList(layout);
    for (DockableBase* child : docks) {
        // A splitter goes in only before a child that has a predecessor, so none stands at either
        // end: docks A, B, C become A, splitter, B, splitter, C. An empty `docks` gives an empty
        // list.
        if (!children->isEmpty())
            children->append(createProportionalDockSplitter(layout));
        children->append(child);
    }
    dock->setVisibleDockables(children);
    return dock;
}

DocksRootDock* DocksFactory::createRootDock(DockLayout& layout)
{
    auto* root = layout.create<DocksRootDock>();
    // Each side gets a list of its own; with one shared list, a panel pinned on one side would
    // show up on all four.
    root->setLeftPinnedDockables(createList(layout));
    root->setRightPinnedDockables(createList(layout));
    root->setTopPinnedDockables(createList(layout));
    root->setBottomPinnedDockables(createList(layout));
    return root;
}

DocksProportionalDock* DocksFactory::createProportionalDock(DockLayout& layout)
{
    return layout.create<DocksProportionalDock>();
}

DocksToolDock* DocksFactory::createToolDock(DockLayout& layout)
{
    return layout.create<DocksToolDock>();
}

DocksDocumentDock* DocksFactory::createDocumentDock(DockLayout& layout)
{
    return layout.create<DocksDocumentDock>();
}

DocksSplitter* DocksFactory::createProportionalDockSplitter(DockLayout& layout)
{
    return layout.create<DocksSplitter>();
}

DocksDockWindow* DocksFactory::createDockWindow(DockLayout& layout)
{
    return layout.create<DocksDockWindow>();
}

void DocksFactory::initDockable(DockableBase* dockable, DockableBase* owner)
{
    // The base initialisation runs first, so the panel has been through it before its table and
    // model arrive.
    DockFactory::initDockable(dockable, owner);
    if (auto* chart = dynamic_cast<ChartPanel*>(dockable)) {
        chart->setModel(m_model);
    } else if (auto* panel = dynamic_cast<TablePanel*>(dockable)) {
        // Calling an empty std::function throws, so without a lookup the panel gets a null table
        // instead.
        panel->setTable(m_tables ? m_tables(*panel) : nullptr);
        panel->setModel(m_model);
    }
}

} // namespace vexlane
