#pragma once

#include <memory>

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app/docks/control/DockNode.h"
#include "app/mvvm/ObjectListModel.h"

namespace vexlane {

class DockFactory;
class DockLayout;

/// One row of the floating windows: the window's node.
struct DockWindowRow {
    DockWindowNode* window = nullptr;
    static QList<ListRole<DockWindowRow>> listRoles();
};

/// The QML face of one dock factory and the layout it arranges: the node of the root dock,
/// the root's floating windows (each node is its window's host and shows it as it is
/// made), and the factory's operations as invokables. The layout is
/// expected to be initialised by the factory (initLayout) before it is shown. UI thread
/// only.
class DockSurface : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its window over a factory and a layout")
    /// The node of the layout's root dock.
    Q_PROPERTY(vexlane::DockNode* root READ root CONSTANT)
    /// The root's floating windows (role "window", a DockWindowNode).
    Q_PROPERTY(QAbstractListModel* windows READ windowsModel CONSTANT)

public:
    DockSurface(std::shared_ptr<DockFactory> factory, std::shared_ptr<DockLayout> layout,
                QObject* parent = nullptr);
    ~DockSurface() override;

    DockFactory& factory() const { return *m_factory; }
    DockLayout& layout() const { return *m_layout; }
    DockNode* root() const { return m_root; }
    QAbstractListModel* windowsModel() { return &m_windows; }
    int windowCount() const { return m_windows.count(); }
    DockWindowNode* windowAt(int index) const { return m_windows.at(index).window; }

    /// The one node of `dockable`; none for none.
    DockNode* nodeFor(DockableBase* dockable);
    /// The one node of `window`; none for none.
    DockWindowNode* nodeFor(DockWindow* window);

    /// Makes the panel its dock's active and focused child.
    Q_INVOKABLE void activate(vexlane::DockNode* panel);
    /// Closes the panel when it may be closed; whether it was.
    Q_INVOKABLE bool close(vexlane::DockNode* panel);
    /// Floats the panel into a new window at the given place on screen; the window's node,
    /// or none when the panel may not float.
    Q_INVOKABLE vexlane::DockWindowNode* floatPanel(vexlane::DockNode* panel, double x, double y,
                                                    double width, double height);
    /// Closes the window and its panels.
    Q_INVOKABLE void closeWindow(vexlane::DockWindowNode* window);
    /// Moves the panel into `dock` at `index`; whether it moved.
    Q_INVOKABLE bool move(vexlane::DockNode* panel, vexlane::DockNode* dock, int index);
    /// Moves the splitter by `delta`, a share of its proportional dock; whether it moved.
    Q_INVOKABLE bool resizeSplit(vexlane::DockNode* splitter, double delta);

private:
    void followWindows();

    std::shared_ptr<DockFactory> m_factory;
    std::shared_ptr<DockLayout> m_layout;
    QHash<const QObject*, QObject*> m_nodes;
    DockNode* m_root = nullptr;
    ObjectListModel<DockWindowRow> m_windows;
    DockWindowList* m_windowList = nullptr;
    int m_windowListener = 0;
};

} // namespace vexlane
