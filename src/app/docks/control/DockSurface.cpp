/*
 * Keeps one node per layout object and per floating window, and passes user actions on to the
 * factory. Construction builds the node tree from the root dock, then follows the root's window
 * list; later windows arrive through that list's listener or through floatPanel(). Both nodeFor()
 * overloads share one table keyed by object address, so asking again gives the same node. The
 * destructor must cut the ties to the layout before the members are released.
 */
#include "app/docks/control/DockSurface.h"

#include "app/docks/layout/DockFactory.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/RootDock.h"

namespace vexlane {

QList<ListRole<DockWindowRow>> DockWindowRow::listRoles()
{
    return {{"window", [](const DockWindowRow& r) { return QVariant::fromValue(r.window); }}};
}

DockSurface::DockSurface(std::shared_ptr<DockFactory> factory, std::shared_ptr<DockLayout> layout,
                         QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_layout(std::move(layout))
{
    // Without a layout or root the surface stays empty: no root node and no windows.
    RootDock* root = m_layout ? m_layout->root() : nullptr;
    m_root = nodeFor(root);
    if (root) {
        connect(root, &ReactiveBase::changed, this, [this](DockMember member) {
            if (member == DockMember::Windows)
                followWindows();
        });
    }
    followWindows();
}

DockSurface::~DockSurface()
{
    // The nodes go with this object, after the layout: they stop following its lists now.
    if (m_windowList)
        m_windowList->unlisten(m_windowListener);
    for (QObject* node : std::as_const(m_nodes)) {
        if (auto* dockNode = qobject_cast<DockNode*>(node))
            dockNode->detach();
        else if (auto* windowNode = qobject_cast<DockWindowNode*>(node);
                 windowNode && windowNode->window().host() == windowNode)
            windowNode->window().setHost(nullptr);
    }
}

// Looks up by address, so a panel moved to another dock keeps its node and the state views hold on
// it. The cast holds because dockables are only ever entered with a DockNode.
DockNode* DockSurface::nodeFor(DockableBase* dockable)
{
    if (!dockable)
        return nullptr;
    if (QObject* known = m_nodes.value(dockable))
        return static_cast<DockNode*>(known);
    auto* node = new DockNode(*this, *dockable);
    // Known before its children are made: a layout may list a dock among its own children.
    m_nodes.insert(dockable, node);
    node->start();
    return node;
}

// The first call also shows the window; later calls return early and so do not present again a
// window that has exited. The host has to be set before the record presents, or this node would
// not be the one shown.
DockWindowNode* DockSurface::nodeFor(DockWindow* window)
{
    if (!window)
        return nullptr;
    if (QObject* known = m_nodes.value(window))
        return static_cast<DockWindowNode*>(known);
    auto* node = new DockWindowNode(*this, *window);
    m_nodes.insert(window, node);
    // The node shows the window: through the host record, as the root's ShowWindows does.
    window->setHost(node);
    window->hostRecord().present();
    return node;
}

// Runs at construction and whenever the root reports a change of its Windows member, which may
// mean another list object, so the old listener goes first. Windows already known keep their
// nodes; new ones are presented as their rows are made.
void DockSurface::followWindows()
{
    if (m_windowList)
        m_windowList->unlisten(m_windowListener);
    RootDock* root = m_layout ? m_layout->root() : nullptr;
    m_windowList = root ? root->windows() : nullptr;
    QList<DockWindowRow> rows;
    if (m_windowList) {
        m_windowListener = m_windowList->listen([this](DockListChange change, qsizetype index) {
            if (change == DockListChange::Inserted)
                m_windows.insert(int(index), {nodeFor(m_windowList->at(index))});
            else
                m_windows.remove(int(index));
        });
        for (DockWindow* window : *m_windowList)
            rows.append({nodeFor(window)});
    }
    m_windows.reset(std::move(rows));
}

void DockSurface::activate(DockNode* panel)
{
    if (!panel)
        return;
    DockableBase& dockable = panel->dockable();
    m_factory->setActiveDockable(&dockable);
    // Focus is set after activation, and only when the owner is a dock; a panel without an owner
    // is just activated.
    if (auto* dock = dynamic_cast<DockBase*>(dockable.owner()))
        m_factory->setFocusedDockable(dock, &dockable);
}

bool DockSurface::close(DockNode* panel)
{
    return panel && m_factory->closeDockable(&panel->dockable());
}

DockWindowNode* DockSurface::floatPanel(DockNode* panel, double x, double y, double width,
                                        double height)
{
    if (!panel)
        return nullptr;
    // If the window list's listener has already made the node while the factory was working, this
    // finds that same node. A null window gives a null node.
    return nodeFor(
        m_factory->floatDockable(*m_layout, &panel->dockable(), DockRect{x, y, width, height}));
}

void DockSurface::closeWindow(DockWindowNode* window)
{
    if (window)
        m_factory->closeWindow(&window->window());
}

bool DockSurface::move(DockNode* panel, DockNode* dock, int index)
{
    if (!panel || !dock)
        return false;
    // A target node that is no dock reaches the factory as a null dock; the factory's answer is
    // returned unchanged.
    return m_factory->moveDockable(&panel->dockable(), dynamic_cast<DockBase*>(&dock->dockable()),
                                   index);
}

bool DockSurface::resizeSplit(DockNode* splitter, double delta)
{
    return splitter && m_factory->resizeSplit(&splitter->dockable(), delta);
}

} // namespace vexlane
