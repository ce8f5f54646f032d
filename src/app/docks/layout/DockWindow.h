#pragma once

#include <optional>

#include <QString>

#include "app/docks/layout/DockEnums.h"
#include "app/docks/layout/DockHost.h"
#include "app/docks/layout/ReactiveBase.h"

namespace vexlane {

class DockableBase;
class DockFactory;
class RootDock;

/// A floating window of the workspace: its place, size and state, and the root dock it
/// shows. No dockable.
class DockWindow : public ReactiveBase {
public:
    static constexpr DockLevel kLevel = DockLevel::DockWindow;

    const std::optional<QString>& id() const { return m_id; }
    void setId(const std::optional<QString>& value);
    double x() const { return m_x; }
    void setX(double value);
    double y() const { return m_y; }
    void setY(double value);
    double width() const { return m_width; }
    void setWidth(double value);
    double height() const { return m_height; }
    void setHeight(double value);
    DockWindowState windowState() const { return m_windowState; }
    void setWindowState(DockWindowState value);
    bool topmost() const { return m_topmost; }
    void setTopmost(bool value);
    const std::optional<QString>& title() const { return m_title; }
    void setTitle(const std::optional<QString>& value);
    DockWindowOwnerMode ownerMode() const { return m_ownerMode; }
    void setOwnerMode(DockWindowOwnerMode value);
    DockWindow* parentWindow() const { return m_parentWindow; }
    void setParentWindow(DockWindow* value);
    bool isModal() const { return m_isModal; }
    void setIsModal(bool value);
    std::optional<bool> showInTaskbar() const { return m_showInTaskbar; }
    void setShowInTaskbar(std::optional<bool> value);
    DockableBase* owner() const { return m_owner; }
    void setOwner(DockableBase* value);
    DockFactory* factory() const { return m_factory; }
    void setFactory(DockFactory* value);
    /// The root dock the window shows.
    RootDock* layout() const { return m_layout; }
    void setLayout(RootDock* value);
    /// The platform window that shows this one, while it is shown (a DockHostWindow).
    /// Cleared when that object is destroyed.
    QObject* host() const { return m_host; }
    void setHost(QObject* value);

    /// The window's host record: shows, saves and closes it through its Host.
    DockHostRecord& hostRecord() { return m_hostRecord; }

protected:
    DockWindow() = default;

private:
    std::optional<QString> m_id = QStringLiteral("IDockWindow");
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
    DockWindowState m_windowState = DockWindowState::Normal;
    bool m_topmost = false;
    std::optional<QString> m_title = QStringLiteral("IDockWindow");
    DockWindowOwnerMode m_ownerMode = DockWindowOwnerMode::Default;
    DockWindow* m_parentWindow = nullptr;
    bool m_isModal = false;
    std::optional<bool> m_showInTaskbar;
    DockableBase* m_owner = nullptr;
    DockFactory* m_factory = nullptr;
    RootDock* m_layout = nullptr;
    QObject* m_host = nullptr;
    QMetaObject::Connection m_hostGone;
    DockHostRecord m_hostRecord{*this};
};

} // namespace vexlane
