/*
 * Stores changes to a floating window's members, each passed to setProperty with the DockMember
 * value that names it. The host setter goes further: when the host changes, it moves a destruction
 * watch to the new object, so the window's pointer is cleared once that object is gone.
 */
#include "app/docks/layout/DockWindow.h"

namespace vexlane {

void DockWindow::setId(const std::optional<QString>& value)
{
    setProperty(m_id, value, DockMember::Id);
}

void DockWindow::setX(double value)
{
    setProperty(m_x, value, DockMember::X);
}

void DockWindow::setY(double value)
{
    setProperty(m_y, value, DockMember::Y);
}

void DockWindow::setWidth(double value)
{
    setProperty(m_width, value, DockMember::Width);
}

void DockWindow::setHeight(double value)
{
    setProperty(m_height, value, DockMember::Height);
}

void DockWindow::setWindowState(DockWindowState value)
{
    setProperty(m_windowState, value, DockMember::WindowState);
}

void DockWindow::setTopmost(bool value)
{
    setProperty(m_topmost, value, DockMember::Topmost);
}

void DockWindow::setTitle(const std::optional<QString>& value)
{
    setProperty(m_title, value, DockMember::Title);
}

void DockWindow::setOwnerMode(DockWindowOwnerMode value)
{
    setProperty(m_ownerMode, value, DockMember::OwnerMode);
}

void DockWindow::setParentWindow(DockWindow* value)
{
    setProperty(m_parentWindow, value, DockMember::ParentWindow);
}

void DockWindow::setIsModal(bool value)
{
    setProperty(m_isModal, value, DockMember::IsModal);
}

void DockWindow::setShowInTaskbar(std::optional<bool> value)
{
    setProperty(m_showInTaskbar, value, DockMember::ShowInTaskbar);
}

void DockWindow::setOwner(DockableBase* value)
{
    setProperty(m_owner, value, DockMember::Owner);
}

void DockWindow::setFactory(DockFactory* value)
{
    setProperty(m_factory, value, DockMember::Factory);
}

void DockWindow::setLayout(RootDock* value)
{
    setProperty(m_layout, value, DockMember::Layout);
}

void DockWindow::setHost(QObject* value)
{
    // Setting the same host again stops here, with its watch intact and no second connection made.
    if (!setProperty(m_host, value, DockMember::Host))
        return;
    // The old watch must go first: otherwise destroying host A after a switch to host B would
    // clear B.
    QObject::disconnect(m_hostGone);
    // The nested call stores null, drops this connection and makes no new one.
    if (value)
        m_hostGone = connect(value, &QObject::destroyed, this, [this]() { setHost(nullptr); });
}

} // namespace vexlane
