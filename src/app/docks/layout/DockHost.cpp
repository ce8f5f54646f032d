/*
 * Shows a floating window's record through a platform window: present makes the host on first use
 * and reuses it afterwards, pushing title and bounds to it, while save copies the bounds back into
 * the record.
 */
#include "app/docks/layout/DockHost.h"

#include <QObject>

#include "app/docks/layout/DockFactory.h"
#include "app/docks/layout/DockWindow.h"

namespace vexlane {

DockHostWindow::~DockHostWindow() = default;

DockHostWindow* DockHostRecord::host() const
{
    return dynamic_cast<DockHostWindow*>(m_window.host());
}

bool DockHostRecord::present()
{
    DockHostWindow* shown = host();
    if (!shown) {
        DockFactory* factory = m_window.factory();
        QObject* made =
            factory ? factory->locateHostWindow(m_window.id().value_or(QString())) : nullptr;
        shown = dynamic_cast<DockHostWindow*>(made);
        if (!shown)
            return false;
        // Stored only once it is known to implement DockHostWindow, so host() finds it on the next
        // call and no second one is made.
        m_window.setHost(made);
    }
    shown->setTitle(m_window.title().value_or(QString()));
    shown->setBounds({m_window.x(), m_window.y(), m_window.width(), m_window.height()});
    shown->present();
    return true;
}

void DockHostRecord::save()
{
    if (const DockHostWindow* shown = host()) {
        const DockRect bounds = shown->bounds();
        m_window.setX(bounds.x);
        m_window.setY(bounds.y);
        m_window.setWidth(bounds.width);
        m_window.setHeight(bounds.height);
    }
}

void DockHostRecord::exit()
{
    if (DockHostWindow* shown = host())
        shown->exit();
}

} // namespace vexlane
