/*
 * Gives the dock tests their shared tools: a lookup of one member's table row, a recorder that
 * turns an object's change signals into lists of member names, a reader for stored layout texts,
 * and one large layout built in code. The builder creates its docks, panels and windows first and
 * fills them in afterwards, because they point at one another. Its values lean towards the
 * awkward, such as shared objects, empty lists beside absent ones and extreme numbers. The root is
 * attached last.
 */
#include "DockTestSupport.h"

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "app/docks/layout/DockCapabilityPolicy.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"

namespace vexlane::test {

const DockMemberInfo& memberRow(DockClass dockClass, DockMember member)
{
    for (const DockMemberInfo& row : dockClassInfo(dockClass).members)
        if (row.member == member)
            return row;
    // ADD_FAILURE records the failure but lets the function run on, and a reference cannot be
    // null, so the throw is what ends the call.
    ADD_FAILURE() << "no member " << dockMemberKey(member);
    throw std::logic_error("no such member");
}

ChangeLog::ChangeLog(ReactiveBase& object)
{
    // The lambda holds this log's address, so the log must stay in place and outlive the object's
    // last signal. Names are appended in signal order, and a member announced twice appears twice.
    QObject::connect(&object, &ReactiveBase::changed, [this](DockMember member) {
        names.append(QString::fromLatin1(dockMemberKey(member)));
    });
    QObject::connect(&object, &ReactiveBase::changing, [this](DockMember member) {
        changing.append(QString::fromLatin1(dockMemberKey(member)));
    });
}

QByteArray goldenLayout(const char* name)
{
    return readFile(testData(QStringLiteral("docks/") + QString::fromLatin1(name)));
}

std::shared_ptr<DockLayout> buildRichLayout()
{
    auto layout = std::make_shared<DockLayout>();
    DockLayout& l = *layout;
    // One policy object serves the root, the documents dock and the second floating root, so the
    // layout holds repeated references to a shared object and not only a tree.
    auto* policy = l.create<DockCapabilityPolicy>();
    policy->canClose = false;
    policy->canFloat = true;
    // Attached to Tasks with nothing set here, which differs from having no overrides object at
    // all.
    auto* noOverrides = l.create<DockCapabilityOverrides>();
    auto* overrides = l.create<DockCapabilityOverrides>();
    overrides->canPin = false;
    overrides->canDrop = true;

    auto* root = l.create<DocksRootDock>();
    auto* main = l.create<DocksProportionalDock>();
    auto* toolDock = l.create<DocksToolDock>();
    auto* splitter = l.create<DocksSplitter>();
    auto* documents = l.create<DocksDocumentDock>();
    auto* chart = l.create<ChartPanel>();
    auto* tasks = l.create<TasksPanel>();
    auto* workers = l.create<WorkersPanel>();
    auto* log = l.create<LogPanel>();
    auto* scanner = l.create<ScannerPanel>();
    auto* window1 = l.create<DocksDockWindow>();
    auto* window2 = l.create<DocksDockWindow>();
    auto* floatRoot1 = l.create<DocksRootDock>();
    auto* floatTools = l.create<DocksToolDock>();
    auto* orders = l.create<OrdersPanel>();
    auto* floatRoot2 = l.create<DocksRootDock>();
    auto* events = l.create<EventsPanel>();
    auto* properties = l.create<PropertiesPanel>();
    // One list object handed to both the main root and the first floating root, unlike the fresh
    // list that the helper below makes on each call.
    auto* hidden = l.create<DockableList>(QList<DockableBase*>{log});
    const auto list = [&l](QList<DockableBase*> items) {
        return l.create<DockableList>(std::move(items));
    };

    root->setIsFocusableRoot(false);
    root->setHiddenDockables(hidden);
    // An empty list, not a missing one; the right side is given no list, so both states occur.
    root->setLeftPinnedDockables(list({}));
    root->setTopPinnedDockables(list({}));
    root->setBottomPinnedDockables(list({scanner}));
    root->setPinnedDockDisplayMode(PinnedDockDisplayMode::Inline);
    root->setWindows(l.create<DockWindowList>(QList<DockWindow*>{window1, window2}));
    root->setFloatingWindowHostMode(DockFloatingWindowHostMode::Managed);
    root->setRootDockCapabilityPolicy(policy);
    root->setEnableAdaptiveGlobalDockTargets(true);
    root->setVisibleDockables(list({main}));
    root->setActiveDockable(main);
    root->setDefaultDockable(main);
    root->setFocusedDockable(chart);
    root->setIsActive(true);
    root->setOpenedDockablesCount(3);
    root->setCanCloseLastDockable(false);
    root->setDockCapabilityPolicy(policy);
    root->setEnableGlobalDocking(false);
    root->setId(QStringLiteral("Root"));
    root->setTitle(QStringLiteral("Workspace"));
    root->setDockingState(DockingWindowState(9));
    root->setAllowedDockOperations(DockOperationMask(9));

    log->setId(QStringLiteral("Log"));
    log->setTitle(QStringLiteral("Log"));
    // Owned by the tool dock although only the hidden list holds it, so the owner cannot be
    // derived from the list a panel is in.
    log->setOwner(toolDock);
    log->setDockingState(DockingWindowState::Hidden);
    log->setMdiState(MdiWindowState::Minimized);

    scanner->setId(QStringLiteral("Scanner"));
    scanner->setTitle(QStringLiteral("Scanner"));
    scanner->setOwner(toolDock);
    scanner->setDockingState(DockingWindowState::Pinned);
    scanner->setPinnedBounds(DockRect{10, 20.5, 250, 300});

    toolDock->setAlignment(Alignment::Right);
    toolDock->setIsExpanded(true);
    toolDock->setAutoHide(false);
    toolDock->setGripMode(GripMode::AutoHide);
    toolDock->setVisibleDockables(list({tasks, workers}));
    toolDock->setActiveDockable(workers);
    toolDock->setId(QStringLiteral("Tools"));
    toolDock->setOwner(main);

    tasks->setMdiBounds(DockRect{1.5, -2, 300, 200.25});
    tasks->setMdiZIndex(-3);
    tasks->setId(QStringLiteral("Tasks"));
    tasks->setTitle(QStringLiteral("Tasks"));
    tasks->setOwner(toolDock);
    // A third has no exact binary form, so the text needs enough digits to read back as the same
    // double.
    tasks->setProportion(1.0 / 3);
    // Column and row take the two ends of the 32-bit range, 2147483647 and -2147483648.
    tasks->setColumn(std::numeric_limits<qint32>::max());
    tasks->setRow(std::numeric_limits<qint32>::min());
    tasks->setMinWidth(0);
    // JSON has no literal for infinity, so these two limits need a form of their own in the text.
    // The maximum height is left unset, beside a minimum width that is set to zero.
    tasks->setMaxWidth(kInf);
    tasks->setMinHeight(-kInf);
    tasks->setDockCapabilityOverrides(noOverrides);

    workers->setId(QStringLiteral("Workers"));
    // Mixes a letter outside ASCII, a symbol that takes two UTF-16 units, quotes, a tab and a
    // backslash, the last three of which JSON must escape. fromUtf8 counts on the literal being
    // compiled as UTF-8.
    workers->setTitle(QString::fromUtf8("W\u00f6rkers \"quoted\" <&> \U0001F4C8\t\\"));
    workers->setOwner(toolDock);
    workers->setDock(DockMode::Right);
    workers->setKeepPinnedDockableVisible(true);
    workers->setPinnedDockDisplayModeOverride(PinnedDockDisplayMode::Inline);
    workers->setDockCapabilityOverrides(overrides);
    workers->setIsModified(true);
    workers->setDockGroup(QStringLiteral("left"));
    workers->setAllowedDropOperations(DockOperationMask::None);
    workers->setShowInSelector(false);
    workers->setSelectorTitle(QStringLiteral("Workers list"));

    main->setOrientation(Orientation::Horizontal);
    main->setVisibleDockables(list({toolDock, splitter, documents}));
    main->setId(QStringLiteral("Main"));
    main->setOwner(root);
    // In doubles this sum is 0.30000000000000004 and not 0.3, so rounding while writing would
    // show.
    main->setCollapsedProportion(0.1 + 0.2);

    splitter->setCanResize(false);
    splitter->setResizePreview(true);
    splitter->setOwner(main);

    documents->setCanCreateDocument(true);
    documents->setEnableWindowDrag(true);
    documents->setLayoutMode(DocumentLayoutMode::Mdi);
    documents->setTabsLayout(DocumentTabLayout::Right);
    documents->setCloseButtonShowMode(DocumentCloseButtonShowMode::Active);
    documents->setVisibleDockables(list({chart}));
    documents->setActiveDockable(chart);
    documents->setDockCapabilityPolicy(policy);
    documents->setId(QStringLiteral("Documents"));
    documents->setOwner(main);
    documents->setIsCollapsable(false);
    documents->setProportion(0.62);

    chart->setMdiBounds(DockRect{0, 0, 640.5, 480});
    chart->setMdiState(MdiWindowState::Maximized);
    chart->setMdiZIndex(4);
    chart->setId(QStringLiteral("Chart"));
    chart->setTitle(QStringLiteral("Chart"));
    chart->setOwner(documents);

    window1->setId(QStringLiteral("Float1"));
    window1->setX(100.5);
    window1->setY(200);
    window1->setWidth(640);
    window1->setHeight(480);
    window1->setWindowState(DockWindowState::Maximized);
    window1->setTopmost(true);
    window1->setTitle(QString::fromUtf8("Fen\u00eatre"));
    window1->setOwnerMode(DockWindowOwnerMode::RootWindow);
    window1->setShowInTaskbar(true);
    // The window and its root refer to each other, and each side is set by hand: here, and through
    // setWindow on the root below.
    window1->setLayout(floatRoot1);

    floatRoot1->setHiddenDockables(hidden);
    floatRoot1->setWindow(window1);
    floatRoot1->setVisibleDockables(list({floatTools}));
    floatRoot1->setActiveDockable(floatTools);
    floatRoot1->setId(QStringLiteral("FloatRoot1"));

    floatTools->setVisibleDockables(list({orders}));
    floatTools->setActiveDockable(orders);
    floatTools->setId(QStringLiteral("FloatTools"));
    floatTools->setOwner(floatRoot1);

    orders->setId(QStringLiteral("Orders"));
    orders->setTitle(QStringLiteral("Orders"));
    orders->setOwner(floatTools);
    orders->setDockingState(DockingWindowState::Floating);
    orders->setMdiState(MdiWindowState(7));

    window2->setId(QStringLiteral("Float2"));
    window2->setX(-50);
    window2->setY(-0.25);
    window2->setWidth(320);
    window2->setHeight(240);
    window2->setOwnerMode(DockWindowOwnerMode::ParentWindow);
    // Points at a sibling in the root's window list, a reference that runs across the tree instead
    // of down it.
    window2->setParentWindow(window1);
    window2->setShowInTaskbar(false);
    window2->setLayout(floatRoot2);

    floatRoot2->setLeftPinnedDockables(list({events, properties}));
    floatRoot2->setWindow(window2);
    // An empty window list, whereas the first floating root is given none.
    floatRoot2->setWindows(l.create<DockWindowList>());
    floatRoot2->setRootDockCapabilityPolicy(policy);
    floatRoot2->setId(QStringLiteral("FloatRoot2"));

    // Events and Properties are given no owner, unlike the other panels, and stand only in the
    // pinned list above.
    events->setId(QStringLiteral("Events"));
    events->setTitle(QStringLiteral("Events"));
    properties->setId(QStringLiteral("Properties"));
    properties->setTitle(QStringLiteral("Properties"));
    properties->setPinnedBounds(DockRect{5, 6, 200, 100});

    l.setRoot(root);
    return layout;
}

} // namespace vexlane::test
