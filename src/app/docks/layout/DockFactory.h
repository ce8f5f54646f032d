#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include "app/docks/layout/DockList.h"
#include "app/docks/layout/DockMembers.h"
#include "app/docks/layout/DockRect.h"

namespace vexlane {

class DockBase;
class DockLayout;
class DockWindow;
class DocumentDock;
class ProportionalDock;
class ProportionalDockSplitter;
class ReactiveBase;
class RootDock;
class ToolDock;

/// The docking model's factory: makes the docks, splitters and windows of a layout, owned
/// by that layout, and initialises dockables for use (owner and factory links). The
/// creators are the program's (DocksFactory); the hooks are told what the model's kit
/// setters change once a dockable has a factory.
///
/// The operations close, float, move and resize what a layout shows, keeping each child's
/// owner, each dock's active and focused child and the docks' IsActive consistent. A dock
/// that loses its last child goes, with one neighbouring splitter, when it is collapsable;
/// the proportions left keep their ratios and their sum. A destroyed factory unlinks
/// itself from everything it initialised.
class DockFactory {
public:
    DockFactory() = default;
    DockFactory(const DockFactory&) = delete;
    DockFactory& operator=(const DockFactory&) = delete;
    virtual ~DockFactory();

    virtual RootDock* createRootDock(DockLayout& layout) = 0;
    virtual ProportionalDock* createProportionalDock(DockLayout& layout) = 0;
    virtual ToolDock* createToolDock(DockLayout& layout) = 0;
    virtual DocumentDock* createDocumentDock(DockLayout& layout) = 0;
    virtual ProportionalDockSplitter* createProportionalDockSplitter(DockLayout& layout) = 0;
    virtual DockWindow* createDockWindow(DockLayout& layout) = 0;

    /// A new list of dockables, owned by `layout`, holding `items` in order.
    DockableList* createList(DockLayout& layout, QList<DockableBase*> items = {});

    /// Initialises every dockable reachable from `layout` once: the children of each dock
    /// (owned by that dock), the root's hidden and pinned dockables and the layouts of its
    /// floating windows. Safe on any graph a layout file can hold, cycles included.
    void initLayout(DockableBase* layout);
    /// Initialises one dockable: links it to this factory and, when `owner` is given, to
    /// its owner. Run for every dockable of a layout and for every dockable added.
    virtual void initDockable(DockableBase* dockable, DockableBase* owner);

    /// The first dockable for which `predicate` holds, walking what initLayout walks, each
    /// object once: depth first through the docks' children from `root` (itself included),
    /// then a root's hidden and pinned dockables and its floating windows' layouts. None
    /// when there is none.
    DockableBase* findDockable(DockableBase* root,
                               const std::function<bool(DockableBase*)>& predicate) const;
    /// Appends `dockable` to the children of `dock` (making the list when the dock has none)
    /// and initialises it, and everything under it, with `dock` as owner.
    void addDockable(DockLayout& layout, DockBase* dock, DockableBase* dockable);
    /// Makes `dockable` the active child of the dock that owns it; the dock's navigation
    /// record keeps the child it replaces.
    void setActiveDockable(DockableBase* dockable);
    /// Makes `dockable` the focused child of `dock`; the dock becomes the active one.
    void setFocusedDockable(DockBase* dock, DockableBase* dockable);

    /// Removes a closable `dockable` from its dock; a neighbour becomes the dock's active
    /// child. Whether it was closed.
    bool closeDockable(DockableBase* dockable);
    /// Moves a floatable panel into a new floating window of the layout's root: the
    /// window's root holds a tool dock (a document dock for a document) with the panel.
    /// `bounds` is where the panel was on screen. The new window, or none.
    DockWindow* floatDockable(DockLayout& layout, DockableBase* dockable, const DockRect& bounds);
    /// Closes every panel of `window` and removes it from its root's windows.
    void closeWindow(DockWindow* window);
    /// Moves `dockable` into `dock` at `index` (clamped to the list) and makes it the
    /// active child there. Tools go only into tool docks, documents only into document
    /// docks. Whether it moved.
    bool moveDockable(DockableBase* dockable, DockBase* dock, qsizetype index);
    /// Moves `splitter` by `delta` (a share of its proportional dock): the neighbour before
    /// it grows by delta, the one after shrinks, their sum stays, neither goes below
    /// kMinProportion. Whether anything changed.
    bool resizeSplit(DockableBase* splitter, double delta);

    /// The smallest share a splitter drag leaves a neighbour.
    static constexpr double kMinProportion = 0.05;

    /// The root dock that holds `dockable` (itself when it is a root), following owners.
    static RootDock* rootOf(DockableBase* dockable);

    /// Makers of the platform windows that show floating windows, by window id; each makes
    /// an object that implements DockHostWindow (its owner is the maker's business).
    using HostWindowLocator = DockHostWindowLocator;
    HostWindowLocator& hostWindowLocator() { return m_hostWindowLocator; }
    /// A new host window for the floating window `id`; none when no maker is known for it.
    QObject* locateHostWindow(const QString& id) const;

    /// Hook: a dock with this factory took a new active child (also none).
    virtual void initActiveDockable(DockableBase* dockable, DockBase* owner);
    /// Hook: a dock with this factory was given its focused child.
    virtual void onFocusedDockableChanged(DockableBase* dockable);
    /// Hook: a document or tool with this factory changed `property` (DockingState,
    /// IsOpen, IsActive or IsSelected).
    virtual void onDockingWindowStatePropertyChanged(DockableBase* dockable, DockMember property);

private:
    void initTree(DockableBase* dockable, DockableBase* owner, QSet<const void*>& done);
    void remember(ReactiveBase* object);
    /// Takes `dockable` out of its dock; a collapsable dock left empty goes too. False
    /// when its owner does not list it.
    bool detach(DockableBase* dockable);
    void collapse(DockBase* dock);

    // What this factory initialised, so that its destructor can unlink it.
    QHash<const ReactiveBase*, QPointer<ReactiveBase>> m_initialised;
    // The dock whose IsActive this factory last set.
    QPointer<DockBase> m_activeDock;
    HostWindowLocator m_hostWindowLocator;
};

} // namespace vexlane
