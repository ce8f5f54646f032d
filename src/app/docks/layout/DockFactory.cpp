/*
 * Links the dockables and windows of a layout to this factory and to their owners, then rearranges
 * the layout by following those owner links. Closing, floating and moving to another dock go
 * through detach, which finds a dockable in its owner's child list, so a tree has to be
 * initialised before it is rearranged. An emptied collapsable dock passes from detach to collapse,
 * which can climb through nested rows up to the floating window. Focus changes come back through
 * onFocusedDockableChanged, which keeps m_activeDock and the docks' IsActive in step.
 */
#include "app/docks/layout/DockFactory.h"

#include <algorithm>
#include <cmath>

#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/Document.h"
#include "app/docks/layout/DocumentDock.h"
#include "app/docks/layout/ProportionalDock.h"
#include "app/docks/layout/ProportionalDockSplitter.h"
#include "app/docks/layout/RootDock.h"
#include "app/docks/layout/Tool.h"
#include "app/docks/layout/ToolDock.h"

namespace vexlane {

namespace {

// A null child is not a splitter, so collapse counts one as content when it looks for rows that
// hold nothing but splitters.
bool isSplitter(const DockableBase* dockable)
{
    return dynamic_cast<const ProportionalDockSplitter*>(dockable) != nullptr;
}

/// Scales the shares of the children of `dock` other than splitters so that they sum to
/// `total`, keeping their ratios; children without a usable share get equal ones.
void rescale(ProportionalDock& dock, double total)
{
    DockableList* children = dock.visibleDockables();
    if (!children)
        return;
    QList<DockableBase*> parts;
    double sum = 0;
    bool usable = true;
    for (DockableBase* child : *children) {
        if (!child || isSplitter(child))
            continue;
        parts.append(child);
        const double p = child->proportion();
        // One share that is zero, negative or not finite makes the whole row fall back to equal
        // shares, which also keeps a zero sum out of the division below.
        usable = usable && std::isfinite(p) && p > 0;
        sum += p;
    }
    if (parts.isEmpty())
        return;
    // With total 1, shares of 0.2 and 0.3 (sum 0.5) become 0.4 and 0.6. If one of the two were 0,
    // both would get 0.5.
    for (DockableBase* part : parts)
        part->setProportion(usable ? part->proportion() * total / sum : total / parts.size());
}

/// The share that the children of `dock` other than splitters sum to; 1 when they have
/// none that can be added.
double shareSum(const ProportionalDock& dock)
{
    double sum = 0;
    if (DockableList* children = dock.visibleDockables()) {
        for (DockableBase* child : *children) {
            if (child && !isSplitter(child))
                sum += child->proportion();
        }
    }
    // A single NaN share makes the whole sum NaN and so yields 1. A row whose shares sum to 0.8
    // reports 0.8, and rescale then keeps that total.
    return std::isfinite(sum) && sum > 0 ? sum : 1.0;
}

} // namespace

DockFactory::~DockFactory()
{
    // Whatever this factory initialised forgets it, so no hook runs on a freed factory.
    for (const QPointer<ReactiveBase>& object : std::as_const(m_initialised)) {
        // A destroyed object reads as null here, so both casts fail and it is passed over. The
        // factory comparison leaves alone whatever has been given another factory since.
        if (auto* dockable = dynamic_cast<DockableBase*>(object.data())) {
            if (dockable->factory() == this)
                dockable->setFactory(nullptr);
        } else if (auto* window = dynamic_cast<DockWindow*>(object.data())) {
            if (window->factory() == this)
                window->setFactory(nullptr);
        }
    }
}

void DockFactory::remember(ReactiveBase* object)
{
    // An address may come back for a new object once the old one died: the entry is
    // replaced then.
    QPointer<ReactiveBase>& entry = m_initialised[object];
    // The lookup above adds a null entry for a new key, and the entry of a dead object reads null
    // too, so one test covers both. Initialising a live object again changes nothing.
    if (entry.isNull())
        entry = object;
}

DockableList* DockFactory::createList(DockLayout& layout, QList<DockableBase*> items)
{
    return layout.create<DockableList>(std::move(items));
}

void DockFactory::initLayout(DockableBase* layout)
{
    // The set lasts for one call, so running initLayout again visits and relinks the whole tree.
    QSet<const void*> done;
    // The null owner leaves whatever owner the top dockable already has.
    initTree(layout, nullptr, done);
}

void DockFactory::initTree(DockableBase* dockable, DockableBase* owner, QSet<const void*>& done)
{
    // A layout read from a file may hold any graph; each dockable and window is visited
    // once, so a dock listed among its own children cannot loop.
    if (!dockable || done.contains(dockable))
        return;
    // Marked before its children are visited, which is what ends a cycle. A dockable listed in two
    // docks is owned by the one the walk reaches first.
    done.insert(dockable);
    initDockable(dockable, owner);
    if (auto* dock = dynamic_cast<DockBase*>(dockable)) {
        if (DockableList* children = dock->visibleDockables()) {
            // The loop runs over its own list because initDockable is virtual, and an override may
            // change the children while they are being visited.
            const QList<DockableBase*> items = children->items();
            for (DockableBase* child : items)
                initTree(child, dock, done);
        }
    }
    auto* root = dynamic_cast<RootDock*>(dockable);
    if (!root)
        return;
    // Hidden and pinned dockables keep the owner they came from.
    for (DockableList* list :
         {root->hiddenDockables(), root->leftPinnedDockables(), root->rightPinnedDockables(),
          root->topPinnedDockables(), root->bottomPinnedDockables()}) {
        if (!list)
            continue;
        const QList<DockableBase*> items = list->items();
        // Passing an item's own owner back keeps it unchanged. An item without one stays without
        // one.
        for (DockableBase* item : items)
            initTree(item, item ? item->owner() : nullptr, done);
    }
    if (DockWindowList* windows = root->windows()) {
        const QList<DockWindow*> items = windows->items();
        for (DockWindow* window : items) {
            if (!window || done.contains(window))
                continue;
            // Windows share the visited set with dockables, so a window whose layout leads back to
            // a root already visited stops there.
            done.insert(window);
            window->setFactory(this);
            window->setOwner(root);
            remember(window);
            initTree(window->layout(), nullptr, done);
        }
    }
}

// A null owner means "keep the present one", not "clear it". An active dock is taken over only
// while no live one is recorded, so the first one met in a loaded layout wins.
void DockFactory::initDockable(DockableBase* dockable, DockableBase* owner)
{
    if (!dockable)
        return;
    if (owner)
        dockable->setOwner(owner);
    dockable->setFactory(this);
    remember(dockable);
    // A loaded layout names its active dock; the factory takes it over.
    if (auto* dock = dynamic_cast<DockBase*>(dockable); dock && dock->isActive() && !m_activeDock)
        m_activeDock = dock;
}

DockableBase* DockFactory::findDockable(DockableBase* root,
                                        const std::function<bool(DockableBase*)>& predicate) const
{
    // The walk of initTree: each dockable and window once, so a layout that lists a dock
    // among its own children, or a panel twice, ends.
    QSet<const void*> seen;
    // Held in a std::function so that the lambda can call itself through the captured reference.
    const std::function<DockableBase*(DockableBase*)> walk =
        [&](DockableBase* dockable) -> DockableBase* {
        if (!dockable || seen.contains(dockable))
            return nullptr;
        seen.insert(dockable);
        // Tested before the children, so a dock that matches is returned ahead of any match inside
        // it.
        if (predicate(dockable))
            return dockable;
        if (auto* dock = dynamic_cast<DockBase*>(dockable)) {
            if (DockableList* children = dock->visibleDockables()) {
                const QList<DockableBase*> items = children->items();
                for (DockableBase* child : items) {
                    if (DockableBase* found = walk(child))
                        return found;
                }
            }
        }
        auto* rootDock = dynamic_cast<RootDock*>(dockable);
        if (!rootDock)
            return nullptr;
        for (DockableList* list : {rootDock->hiddenDockables(), rootDock->leftPinnedDockables(),
                                   rootDock->rightPinnedDockables(), rootDock->topPinnedDockables(),
                                   rootDock->bottomPinnedDockables()}) {
            if (!list)
                continue;
            const QList<DockableBase*> items = list->items();
            for (DockableBase* item : items) {
                if (DockableBase* found = walk(item))
                    return found;
            }
        }
        if (DockWindowList* windows = rootDock->windows()) {
            const QList<DockWindow*> items = windows->items();
            for (DockWindow* window : items) {
                if (!window || seen.contains(window))
                    continue;
                seen.insert(window);
                if (DockableBase* found = walk(window->layout()))
                    return found;
            }
        }
        return nullptr;
    };
    return walk(root);
}

void DockFactory::addDockable(DockLayout& layout, DockBase* dock, DockableBase* dockable)
{
    if (!dock || !dockable)
        return;
    if (!dock->visibleDockables())
        dock->setVisibleDockables(createList(layout));
    dock->visibleDockables()->append(dockable);
    // The dock counts as visited from the start, so a dockable that leads back to it does not
    // initialise it again or change its owner.
    QSet<const void*> done{dock};
    initTree(dockable, dock, done);
}

void DockFactory::setActiveDockable(DockableBase* dockable)
{
    if (!dockable)
        return;
    // Goes through the navigation record rather than setting the active child directly, so the
    // replaced child is remembered. A dockable whose owner is not a dock is ignored.
    if (auto* dock = dynamic_cast<DockBase*>(dockable->owner()))
        dock->navigation().activate(dockable);
}

void DockFactory::setFocusedDockable(DockBase* dock, DockableBase* dockable)
{
    if (dock)
        dock->setFocusedDockable(dockable);
}

// A null active child leaves the focus where it is, and a child that already has the focus is not
// given it again.
void DockFactory::initActiveDockable(DockableBase* dockable, DockBase* owner)
{
    // The focus of a dock that has it follows its active child.
    if (dockable && owner && owner->focusedDockable() && owner->focusedDockable() != dockable)
        owner->setFocusedDockable(dockable);
}

void DockFactory::onFocusedDockableChanged(DockableBase* dockable)
{
    // The dock of the focused child is the one active dock.
    auto* dock = dockable ? dynamic_cast<DockBase*>(dockable->owner()) : nullptr;
    // Only the child its owner currently names as focused counts. A call for any other dockable
    // leaves the active dock as it was.
    if (!dock || dock->focusedDockable() != dockable)
        return;
    if (m_activeDock && m_activeDock != dock)
        m_activeDock->setIsActive(false);
    m_activeDock = dock;
    dock->setIsActive(true);
}

void DockFactory::onDockingWindowStatePropertyChanged(DockableBase*, DockMember) {}

QObject* DockFactory::locateHostWindow(const QString& id) const
{
    // constFind adds no entry for an unknown id, and an entry with an empty maker counts as
    // unknown.
    const auto maker = m_hostWindowLocator.constFind(id);
    return maker != m_hostWindowLocator.cend() && *maker ? (*maker)() : nullptr;
}

// ---- operations that rearrange a layout: closing, floating, moving, resizing ----

RootDock* DockFactory::rootOf(DockableBase* dockable)
{
    // Owner links read from a file may form a ring; the set ends the climb, and the result is then
    // null.
    QSet<const DockableBase*> seen;
    while (dockable && !seen.contains(dockable)) {
        if (auto* root = dynamic_cast<RootDock*>(dockable))
            return root;
        seen.insert(dockable);
        dockable = dockable->owner();
    }
    return nullptr;
}

bool DockFactory::detach(DockableBase* dockable)
{
    auto* dock = dynamic_cast<DockBase*>(dockable->owner());
    DockableList* children = dock ? dock->visibleDockables() : nullptr;
    const qsizetype index = children ? children->indexOf(dockable) : -1;
    // Nothing has changed up to here, so callers can treat false as a refusal that leaves the
    // layout as it was.
    if (index < 0)
        return false;
    children->removeAt(index);
    dock->navigation().forget(dockable);
    // The neighbour before takes over, or the new first child when the first was removed. In A, B,
    // C, removing B (index 1) picks A; removing A clamps -1 to 0 and picks B.
    DockableBase* next =
        children->isEmpty()
            ? nullptr
            : children->at(std::clamp<qsizetype>(index - 1, 0, children->size() - 1));
    if (next && isSplitter(next))
        next = nullptr;
    // An active child that the list no longer holds is replaced as well, not just the one being
    // removed.
    if (dock->activeDockable() == dockable ||
        (dock->activeDockable() && !children->contains(dock->activeDockable())))
        dock->setActiveDockable(next);
    if (dock->focusedDockable() == dockable)
        dock->setFocusedDockable(next);
    if (dock->defaultDockable() == dockable)
        dock->setDefaultDockable(nullptr);
    if (!children->isEmpty())
        return true;
    dock->setFocusedDockable(nullptr);
    dock->setIsActive(false);
    // A dock that is not collapsable stays in its place, empty.
    if (dock->isCollapsable())
        collapse(dock);
    return true;
}

void DockFactory::collapse(DockBase* dock)
{
    DockableBase* parent = dock->owner();
    if (auto* row = dynamic_cast<ProportionalDock*>(parent)) {
        DockableList* children = row->visibleDockables();
        const qsizetype index = children ? children->indexOf(dock) : -1;
        if (index < 0)
            return;
        // Measured before the dock leaves, so the remaining children take up its share. From 0.2,
        // 0.5 and 0.3, removing the middle one leaves 0.4 and 0.6.
        const double total = shareSum(*row);
        children->removeAt(index);
        row->navigation().forget(dock);
        // One neighbouring splitter goes with it: the one before, else the one after.
        if (index > 0 && isSplitter(children->at(index - 1)))
            children->removeAt(index - 1);
        else if (index < children->size() && isSplitter(children->at(index)))
            children->removeAt(index);
        if (row->activeDockable() == dock)
            row->setActiveDockable(nullptr);
        if (row->focusedDockable() == dock)
            row->setFocusedDockable(nullptr);
        rescale(*row, total);
        // Stays true for an empty list too, so a row that lost its last child is treated like one
        // left with a lone splitter.
        bool onlySplitters = true;
        for (DockableBase* child : *children)
            onlySplitters = onlySplitters && isSplitter(child);
        if (onlySplitters) {
            while (!children->isEmpty())
                children->removeAt(children->size() - 1);
            // An emptied row goes the same way as the dock did, so nested rows disappear from the
            // inside out.
            if (row->isCollapsable())
                collapse(row);
        }
        return;
    }
    // The last dock of a floating window's root: the window goes.
    auto* root = dynamic_cast<RootDock*>(parent);
    DockWindow* window = root ? root->window() : nullptr;
    // A root without a window is not a floating one; it keeps the dock in its list even when the
    // dock is empty.
    if (!window)
        return;
    if (DockableList* children = root->visibleDockables())
        children->removeOne(dock);
    root->navigation().forget(dock);
    if (root->activeDockable() == dock)
        root->setActiveDockable(nullptr);
    if (root->focusedDockable() == dock)
        root->setFocusedDockable(nullptr);
    // Other docks in the floating root keep its window open.
    if (root->visibleDockables() && !root->visibleDockables()->isEmpty())
        return;
    if (auto* home = dynamic_cast<RootDock*>(window->owner()); home && home->windows())
        home->windows()->removeOne(window);
}

bool DockFactory::closeDockable(DockableBase* dockable)
{
    // detach comes last because it is the test that changes the layout; a dockable that may not
    // close is never taken out.
    if (!dockable || !dockable->canClose() || !detach(dockable))
        return false;
    if (auto* tool = dynamic_cast<Tool*>(dockable))
        tool->setIsOpen(false);
    else if (auto* document = dynamic_cast<Document*>(dockable))
        document->setIsOpen(false);
    return true;
}

DockWindow* DockFactory::floatDockable(DockLayout& layout, DockableBase* dockable,
                                       const DockRect& bounds)
{
    auto* from = dockable ? dynamic_cast<DockBase*>(dockable->owner()) : nullptr;
    const bool document = dynamic_cast<Document*>(dockable) != nullptr;
    if (!from || !dockable->canFloat() || (!document && !dynamic_cast<Tool*>(dockable)))
        return nullptr;
    // A panel floated out of a floating window goes to the workspace's own windows.
    RootDock* home = rootOf(from);
    // A root with a window is itself floating, and the owner of that window is the root that lists
    // it.
    if (home && home->window())
        home = dynamic_cast<RootDock*>(home->window()->owner());
    if (!home)
        return nullptr;
    const auto* fromTools = dynamic_cast<ToolDock*>(from);
    // The checks for a home root and a floatable panel come before this, so a refusal leaves the
    // panel where it was.
    if (!detach(dockable))
        return nullptr;

    DockBase* dock = nullptr;
    if (document) {
        dock = createDocumentDock(layout);
    } else {
        ToolDock* tools = createToolDock(layout);
        if (fromTools)
            tools->setAlignment(fromTools->alignment());
        dock = tools;
    }
    dock->setVisibleDockables(createList(layout, {dockable}));
    dock->setActiveDockable(dockable);

    RootDock* root = createRootDock(layout);
    root->setVisibleDockables(createList(layout, {dock}));
    root->setActiveDockable(dock);
    root->setDefaultDockable(dock);

    DockWindow* window = createDockWindow(layout);
    window->setX(bounds.x);
    window->setY(bounds.y);
    window->setWidth(bounds.width);
    window->setHeight(bounds.height);
    window->setTitle(dockable->title());
    window->setLayout(root);
    window->setOwner(home);
    window->setFactory(this);
    remember(window);
    // This link marks the root as floating: collapse uses it to find the window to remove, and a
    // later float uses it to find the home root.
    root->setWindow(window);
    if (!home->windows())
        home->setWindows(layout.create<DockWindowList>());
    home->windows()->append(window);

    QSet<const void*> done;
    // Makes the new root the owner of the dock, and the dock the owner of the panel, which until
    // now still named its old dock.
    initTree(root, nullptr, done);
    // Has to follow initTree, since onFocusedDockableChanged finds the dock to activate through
    // the panel's owner.
    setFocusedDockable(dock, dockable);
    return window;
}

void DockFactory::closeWindow(DockWindow* window)
{
    if (!window)
        return;
    auto* home = dynamic_cast<RootDock*>(window->owner());
    if (RootDock* root = window->layout()) {
        // Every panel of the window closes; its docks stay with the window's root.
        QList<DockableBase*> panels;
        QSet<const void*> seen;
        // The panels are gathered before any is marked closed, so a hook that reacts to IsOpen
        // cannot disturb the walk.
        const std::function<void(DockableBase*)> collect = [&](DockableBase* dockable) {
            if (!dockable || seen.contains(dockable))
                return;
            seen.insert(dockable);
            if (auto* dock = dynamic_cast<DockBase*>(dockable)) {
                if (DockableList* children = dock->visibleDockables()) {
                    const QList<DockableBase*> items = children->items();
                    for (DockableBase* child : items)
                        collect(child);
                }
            } else if (!isSplitter(dockable)) {
                panels.append(dockable);
            }
        };
        collect(root);
        for (DockableBase* panel : std::as_const(panels)) {
            if (auto* tool = dynamic_cast<Tool*>(panel))
                tool->setIsOpen(false);
            else if (auto* document = dynamic_cast<Document*>(panel))
                document->setIsOpen(false);
        }
    }
    if (home && home->windows())
        home->windows()->removeOne(window);
}

bool DockFactory::moveDockable(DockableBase* dockable, DockBase* dock, qsizetype index)
{
    auto* from = dockable ? dynamic_cast<DockBase*>(dockable->owner()) : nullptr;
    if (!from || !dock || dockable == dock || !dock->visibleDockables())
        return false;
    // Tested before anything is detached, so a panel of the wrong kind stays in its dock.
    const bool fits = (dynamic_cast<Tool*>(dockable) && dynamic_cast<ToolDock*>(dock)) ||
                      (dynamic_cast<Document*>(dockable) && dynamic_cast<DocumentDock*>(dock));
    if (!fits)
        return false;
    if (from == dock) {
        DockableList* children = dock->visibleDockables();
        const qsizetype at = children->indexOf(dockable);
        // The index is the panel's final position. In A, B, C, moving A to 2 first leaves B, C and
        // then gives B, C, A; an index of 5 is clamped to 2 as well.
        const qsizetype to = std::clamp<qsizetype>(index, 0, children->size() - 1);
        if (at < 0)
            return false;
        if (at != to) {
            children->removeAt(at);
            children->insert(to, dockable);
        }
    } else {
        if (!detach(dockable))
            return false;
        DockableList* children = dock->visibleDockables();
        // Here the upper bound is the size itself, so a panel from another dock can go after the
        // last one.
        children->insert(std::clamp<qsizetype>(index, 0, children->size()), dockable);
        // Set before the focus moves, because the focus hook looks up the dock through this owner.
        dockable->setOwner(dock);
    }
    dock->setActiveDockable(dockable);
    setFocusedDockable(dock, dockable);
    return true;
}

bool DockFactory::resizeSplit(DockableBase* splitter, double delta)
{
    auto* row = splitter && isSplitter(splitter)
                    ? dynamic_cast<ProportionalDock*>(splitter->owner())
                    : nullptr;
    DockableList* children = row ? row->visibleDockables() : nullptr;
    const qsizetype index = children ? children->indexOf(splitter) : -1;
    // Rejects a splitter that is not listed (-1) or that stands first or last, as it needs a
    // neighbour on both sides.
    if (index <= 0 || index + 1 >= children->size() || !std::isfinite(delta))
        return false;
    DockableBase* before = children->at(index - 1);
    DockableBase* after = children->at(index + 1);
    if (!before || !after || isSplitter(before) || isSplitter(after))
        return false;
    const double sum = before->proportion() + after->proportion();
    // Below 0.1 there is no room for two minimum shares, and the lower bound of the clamp would
    // exceed the upper one.
    if (!std::isfinite(sum) || sum < 2 * kMinProportion)
        return false;
    // With shares 0.3 and 0.2, a delta of 0.25 asks for 0.55 and is clamped to 0.45, leaving 0.05
    // for the neighbour after.
    const double first =
        std::clamp(before->proportion() + delta, kMinProportion, sum - kMinProportion);
    // Dragging further against a limit already reached ends here and reports no change.
    if (first == before->proportion())
        return false;
    before->setProportion(first);
    // Takes the rest of the sum, so the other children of the row keep their shares.
    after->setProportion(sum - first);
    return true;
}

} // namespace vexlane
