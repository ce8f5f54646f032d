#include "app/docks/layout/DockFactory.h"

#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/RootDock.h"

namespace vexlane {

DockFactory::~DockFactory() = default;

DockableList* DockFactory::createList(DockLayout& layout, QList<DockableBase*> items)
{
    return layout.create<DockableList>(std::move(items));
}

void DockFactory::initLayout(DockableBase* layout)
{
    QSet<const void*> done;
    initTree(layout, nullptr, done);
}

void DockFactory::initTree(DockableBase* dockable, DockableBase* owner, QSet<const void*>& done)
{
    // A layout read from a file may hold any graph; each dockable and window is visited
    // once, so a dock listed among its own children cannot loop.
    if (!dockable || done.contains(dockable))
        return;
    done.insert(dockable);
    initDockable(dockable, owner);
    if (auto* dock = dynamic_cast<DockBase*>(dockable)) {
        if (DockableList* children = dock->visibleDockables()) {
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
        for (DockableBase* item : items)
            initTree(item, item ? item->owner() : nullptr, done);
    }
    if (DockWindowList* windows = root->windows()) {
        const QList<DockWindow*> items = windows->items();
        for (DockWindow* window : items) {
            if (!window || done.contains(window))
                continue;
            done.insert(window);
            window->setFactory(this);
            initTree(window->layout(), nullptr, done);
        }
    }
}

void DockFactory::initDockable(DockableBase* dockable, DockableBase* owner)
{
    if (!dockable)
        return;
    if (owner)
        dockable->setOwner(owner);
    dockable->setFactory(this);
}

DockableBase* DockFactory::findDockable(DockableBase* root,
                                        const std::function<bool(DockableBase*)>& predicate) const
{
    QSet<const void*> seen;
    QList<DockableBase*> pending{root};
    while (!pending.isEmpty()) {
        DockableBase* dockable = pending.takeFirst();
        if (!dockable || seen.contains(dockable))
            continue;
        seen.insert(dockable);
        if (predicate(dockable))
            return dockable;
        if (auto* dock = dynamic_cast<DockBase*>(dockable)) {
            if (DockableList* children = dock->visibleDockables())
                pending = children->items() + pending;
        }
    }
    return nullptr;
}

void DockFactory::addDockable(DockLayout& layout, DockBase* dock, DockableBase* dockable)
{
    if (!dock || !dockable)
        return;
    if (!dock->visibleDockables())
        dock->setVisibleDockables(createList(layout));
    dock->visibleDockables()->append(dockable);
    QSet<const void*> done{dock};
    initTree(dockable, dock, done);
}

void DockFactory::setActiveDockable(DockableBase* dockable)
{
    if (!dockable)
        return;
    if (auto* dock = dynamic_cast<DockBase*>(dockable->owner()))
        dock->setActiveDockable(dockable);
}

void DockFactory::setFocusedDockable(DockBase* dock, DockableBase* dockable)
{
    if (dock)
        dock->setFocusedDockable(dockable);
}

void DockFactory::initActiveDockable(DockableBase*, DockBase*) {}

void DockFactory::onFocusedDockableChanged(DockableBase*) {}

void DockFactory::onDockingWindowStatePropertyChanged(DockableBase*, DockMember) {}

} // namespace vexlane
