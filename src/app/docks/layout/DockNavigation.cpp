#include "app/docks/layout/DockNavigation.h"

#include "app/docks/layout/DockBase.h"
#include "app/docks/layout/DockFactory.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/RootDock.h"

namespace vexlane {

bool DockNavigation::shows(const DockableBase* dockable) const
{
    const DockableList* children = m_dock.visibleDockables();
    return dockable && children && children->contains(dockable);
}

void DockNavigation::push(QList<DockableBase*>& history, DockableBase* dockable)
{
    if (!history.isEmpty() && history.constLast() == dockable)
        return;
    if (history.size() >= kMaxEntries)
        history.removeFirst();
    history.append(dockable);
}

void DockNavigation::historyChanged()
{
    m_dock.navigationChanged();
}

void DockNavigation::activate(DockableBase* dockable)
{
    DockableBase* current = m_dock.activeDockable();
    if (dockable && current && current != dockable) {
        push(m_back, current);
        m_forward.clear();
    }
    // The setter announces CanGoBack and CanGoForward, also when the child stays.
    m_dock.setActiveDockable(dockable);
}

bool DockNavigation::navigate(const QVariant& target)
{
    DockableBase* dockable = nullptr;
    if (target.canConvert<QObject*>()) {
        dockable = dynamic_cast<DockableBase*>(target.value<QObject*>());
    } else if (target.typeId() == QMetaType::QString) {
        const QString id = target.toString();
        if (const DockableList* children = m_dock.visibleDockables()) {
            for (DockableBase* child : *children) {
                if (child && child->id() == id) {
                    dockable = child;
                    break;
                }
            }
        }
    }
    if (!shows(dockable) || dockable == m_dock.activeDockable())
        return false;
    activate(dockable);
    return true;
}

bool DockNavigation::step(QList<DockableBase*>& from, QList<DockableBase*>& to)
{
    const bool had = !from.isEmpty();
    DockableBase* current = m_dock.activeDockable();
    while (!from.isEmpty()) {
        DockableBase* next = from.takeLast();
        if (!shows(next) || next == current)
            continue;
        if (current)
            push(to, current);
        m_dock.setActiveDockable(next);
        return true;
    }
    // Only entries the dock no longer shows: the histories changed all the same.
    if (had)
        historyChanged();
    return false;
}

bool DockNavigation::goBack()
{
    return step(m_back, m_forward);
}

bool DockNavigation::goForward()
{
    return step(m_forward, m_back);
}

bool DockNavigation::canClose() const
{
    // Panels only: a dock made active in its row or root is not closed with its contents.
    const DockableBase* active = m_dock.activeDockable();
    return m_dock.factory() && active && active->canClose() && shows(active) &&
           !dynamic_cast<const DockBase*>(active);
}

bool DockNavigation::close()
{
    if (!canClose())
        return false;
    DockableBase* closing = m_dock.activeDockable();
    if (!m_dock.factory()->closeDockable(closing))
        return false;
    // The factory made a neighbour active; the child shown before the closed one wins, and
    // a dock that holds the focus gives it to the child it shows.
    while (!m_back.isEmpty()) {
        DockableBase* previous = m_back.takeLast();
        if (shows(previous)) {
            m_dock.setActiveDockable(previous);
            if (m_dock.focusedDockable() && m_dock.focusedDockable() != previous)
                m_dock.factory()->setFocusedDockable(&m_dock, previous);
            return true;
        }
    }
    historyChanged();
    return true;
}

void DockNavigation::forget(const DockableBase* dockable)
{
    const qsizetype removed = m_back.removeAll(dockable) + m_forward.removeAll(dockable);
    if (removed > 0)
        historyChanged();
}

namespace {

// A copy: showing or closing a window may change the list.
QList<DockWindow*> windowsOf(DockBase& dock)
{
    auto* root = dynamic_cast<RootDock*>(&dock);
    DockWindowList* windows = root ? root->windows() : nullptr;
    return windows ? windows->items() : QList<DockWindow*>();
}

} // namespace

int DockNavigation::showWindows()
{
    int shown = 0;
    for (DockWindow* window : windowsOf(m_dock))
        shown += window && window->hostRecord().present();
    return shown;
}

void DockNavigation::exitWindows()
{
    for (DockWindow* window : windowsOf(m_dock)) {
        if (!window)
            continue;
        window->hostRecord().save();
        window->hostRecord().exit();
    }
}

} // namespace vexlane
