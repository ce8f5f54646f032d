#include "app/docks/layout/DockFactory.h"

#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/RootDock.h"

namespace vexlane {

DockFactory::~DockFactory()
{
    // Whatever this factory initialised forgets it, so no hook runs on a freed factory.
    for (const QPointer<ReactiveBase>& object : std::as_const(m_initialised)) {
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
    if (entry.isNull())
        entry = object;
}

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
            window->setOwner(root);
            remember(window);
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
    const std::function<DockableBase*(DockableBase*)> walk =
        [&](DockableBase* dockable) -> DockableBase* {
        if (!dockable || seen.contains(dockable))
            return nullptr;
        seen.insert(dockable);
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
    QSet<const void*> done{dock};
    initTree(dockable, dock, done);
}

void DockFactory::setActiveDockable(DockableBase* dockable)
{
    if (!dockable)
        return;
    if (auto* dock = dynamic_cast<DockBase*>(dockable->owner()))
        dock->navigation().activate(dockable);
}

void DockFactory::setFocusedDockable(DockBase* dock, DockableBase* dockable)
{
    if (dock)
        dock->setFocusedDockable(dockable);
}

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
    const auto maker = m_hostWindowLocator.constFind(id);
    return maker != m_hostWindowLocator.cend() && *maker ? (*maker)() : nullptr;
}

} // namespace vexlane
