#pragma once

#include <functional>

#include <QList>
#include <QSet>

#include "app/docks/layout/DockList.h"
#include "app/docks/layout/DockMembers.h"

namespace vexlane {

class DockBase;
class DockLayout;
class DockWindow;
class DocumentDock;
class ProportionalDock;
class ProportionalDockSplitter;
class RootDock;
class ToolDock;

/// The docking model's factory: makes the docks, splitters and windows of a layout, owned
/// by that layout, and initialises dockables for use (owner and factory links). The
/// creators are the program's (DocksFactory); the hooks are told what the model's kit
/// setters change once a dockable has a factory.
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

    /// The first dockable, depth first through the docks' children from `root` (itself
    /// included), for which `predicate` holds; none when there is none.
    DockableBase* findDockable(DockableBase* root,
                               const std::function<bool(DockableBase*)>& predicate) const;
    /// Appends `dockable` to the children of `dock` (making the list when the dock has none)
    /// and initialises it, and everything under it, with `dock` as owner.
    void addDockable(DockLayout& layout, DockBase* dock, DockableBase* dockable);
    /// Makes `dockable` the active child of the dock that owns it.
    void setActiveDockable(DockableBase* dockable);
    /// Makes `dockable` the focused child of `dock`.
    void setFocusedDockable(DockBase* dock, DockableBase* dockable);

    /// Hook: a dock with this factory took a new active child (also none).
    virtual void initActiveDockable(DockableBase* dockable, DockBase* owner);
    /// Hook: a dock with this factory was given its focused child.
    virtual void onFocusedDockableChanged(DockableBase* dockable);
    /// Hook: a document or tool with this factory changed `property` (DockingState,
    /// IsOpen, IsActive or IsSelected).
    virtual void onDockingWindowStatePropertyChanged(DockableBase* dockable, DockMember property);

private:
    void initTree(DockableBase* dockable, DockableBase* owner, QSet<const void*>& done);
};

} // namespace vexlane
