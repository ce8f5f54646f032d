/*
 * Stores a dock's members and announces changes through setProperty, and ties its navigation
 * record to four commands. Setting the active or focused child also informs the factory, if there
 * is one, after the value is stored. A change of active child ends in navigationChanged(), which
 * makes views read the back, forward and close states again.
 */
#include "app/docks/layout/DockBase.h"

#include "app/docks/layout/DockFactory.h"
#include "app/mvvm/RelayCommand.h"

namespace vexlane {

// The lambdas ask m_navigation each time they run, so the commands hold no state of their own.
// Navigate has no condition, which is why navigationChanged() does not refresh it.
DockBase::DockBase()
    : m_goBack(new RelayCommand([this]() { m_navigation.goBack(); },
                                [this]() { return m_navigation.canGoBack(); }, this)),
      m_goForward(new RelayCommand([this]() { m_navigation.goForward(); },
                                   [this]() { return m_navigation.canGoForward(); }, this)),
      m_navigate(new RelayCommand(
          RelayCommand::Action([this](const QVariant& target) { m_navigation.navigate(target); }),
          {}, this)),
      m_close(new RelayCommand([this]() { m_navigation.close(); },
                               [this]() { return m_navigation.canClose(); }, this))
{
}

// Compares nothing: both members are announced on every call, even if neither answer has changed.
void DockBase::navigationChanged()
{
    Q_EMIT changed(DockMember::CanGoBack);
    Q_EMIT changed(DockMember::CanGoForward);
    m_goBack->refresh();
    m_goForward->refresh();
    m_close->refresh();
}

void DockBase::setVisibleDockables(DockableList* value)
{
    setProperty(m_visibleDockables, value, DockMember::VisibleDockables);
}

// The factory is called even for null or for the child that is already active. The order matters:
// listeners and the factory find the new child in activeDockable().
void DockBase::setActiveDockable(DockableBase* value)
{
    setProperty(m_activeDockable, value, DockMember::ActiveDockable);
    if (DockFactory* f = factory())
        f->initActiveDockable(value, this);
    navigationChanged();
}

void DockBase::setDefaultDockable(DockableBase* value)
{
    setProperty(m_defaultDockable, value, DockMember::DefaultDockable);
}

// Clearing the focus is reported too: the factory then receives null.
void DockBase::setFocusedDockable(DockableBase* value)
{
    setProperty(m_focusedDockable, value, DockMember::FocusedDockable);
    if (DockFactory* f = factory())
        f->onFocusedDockableChanged(value);
}

void DockBase::setIsActive(bool value)
{
    setProperty(m_isActive, value, DockMember::IsActive);
}

void DockBase::setOpenedDockablesCount(qint32 value)
{
    setProperty(m_openedDockablesCount, value, DockMember::OpenedDockablesCount);
}

void DockBase::setCanCloseLastDockable(bool value)
{
    setProperty(m_canCloseLastDockable, value, DockMember::CanCloseLastDockable);
}

void DockBase::setDockCapabilityPolicy(DockCapabilityPolicy* value)
{
    setProperty(m_dockCapabilityPolicy, value, DockMember::DockCapabilityPolicy);
}

void DockBase::setEnableGlobalDocking(bool value)
{
    setProperty(m_enableGlobalDocking, value, DockMember::EnableGlobalDocking);
}

} // namespace vexlane
