#pragma once

#include <QString>

#include "app/docks/layout/DockRect.h"

namespace vexlane {

class DockWindow;

/// A platform window that shows a floating window of the layout. The object that
/// implements it is kept as the window's Host.
class DockHostWindow {
public:
    virtual ~DockHostWindow();
    /// Shows the window.
    virtual void present() = 0;
    /// Closes the window; the layout keeps it, and present() may show it again.
    virtual void exit() = 0;
    /// Where the window is on screen and its size.
    virtual DockRect bounds() const = 0;
    virtual void setBounds(const DockRect& bounds) = 0;
    virtual void setTitle(const QString& title) = 0;
};

/// The host record of one floating window: finds the platform window that shows it (its
/// Host, else the one its factory's host locator makes for its id), places that window
/// where the layout says, and reads back where the user left it.
class DockHostRecord {
public:
    explicit DockHostRecord(DockWindow& window) : m_window(window) {}
    DockHostRecord(const DockHostRecord&) = delete;
    DockHostRecord& operator=(const DockHostRecord&) = delete;

    /// The window's Host as a platform window; none when it has none or another object.
    DockHostWindow* host() const;
    /// Shows the window at its position and size with its title, taking a host from the
    /// factory's locator when it has none. Whether a host shows it.
    bool present();
    /// Stores where the host shows the window and its size in the window's X, Y, Width and
    /// Height. Nothing without a host.
    void save();
    /// Closes the host. The window keeps it as its Host, so that present() shows it again.
    void exit();

private:
    DockWindow& m_window;
};

} // namespace vexlane
