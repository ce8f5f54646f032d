import QtQuick
import QtQuick.Window
import Vexlane.Themes
import Vexlane.App

// A dock layout and its floating windows, drawn in the dock look and rearranged by the
// user: tabs activate their panel, splitters resize, the title bar's buttons close and
// float, and a tab dragged onto another dock of its kind moves its panel there. Each
// floating window of the layout is a window of its own, whose moves and resizes are
// written back to the layout; closing it closes its panels.
Item {
    id: host

    /// The layout and its operations.
    property DockSurface surface: null
    /// Makes a panel's content: a component whose root has a `panel` property (the
    /// panel's DockNode; its `dockable` is the panel object).
    property Component panelDelegate: null

    // The docks shown now, in this window and in the floating ones: the drop targets.
    property var docks: []

    function registerDock(view: Item) {
        docks = docks.concat([view])
    }

    function unregisterDock(view: Item) {
        docks = docks.filter(d => d !== view)
    }

    /// Moves `panel`, dragged from `source`, into the dock under `scenePoint` of the
    /// source's window, when that dock is of the panel's kind.
    function dropPanel(panel: DockNode, source: Item, scenePoint: point) {
        for (const dock of docks) {
            if (dock.Window.window !== source.Window.window || dock.kind !== source.kind)
                continue
            const at = dock.mapFromItem(null, scenePoint.x, scenePoint.y)
            if (at.x < 0 || at.y < 0 || at.x >= dock.width || at.y >= dock.height)
                continue
            host.surface.move(panel, dock.node, dock.dropIndex(scenePoint))
            return
        }
    }

    implicitWidth: 800
    implicitHeight: 500

    Rectangle {
        anchors.fill: parent
        color: DockStyle.brush("DockSurfaceWorkbenchBrush", ThemeRegistry.variant)
    }

    Loader {
        anchors.fill: parent
        active: host.surface !== null
        sourceComponent: DockNodeView {
            node: host.surface.root
            control: host
        }
    }

    Instantiator {
        model: host.surface ? host.surface.windows : null

        delegate: Window {
            id: floating
            required property DockWindowNode window

            objectName: "floatingWindow"
            title: window.title
            color: DockStyle.brush("DockSurfaceWorkbenchBrush", ThemeRegistry.variant)

            // The window follows the layout's geometry and writes its own moves back; both
            // ways assign only what differs, as one change notifies all four values.
            function follow() {
                if (x !== window.x)
                    x = window.x
                if (y !== window.y)
                    y = window.y
                if (width !== Math.max(1, window.width))
                    width = Math.max(1, window.width)
                if (height !== Math.max(1, window.height))
                    height = Math.max(1, window.height)
            }
            // Shown while its host record has presented it: from the start, until the
            // root's ExitWindows closes it.
            Component.onCompleted: {
                follow()
                visible = Qt.binding(() => floating.window.presented)
            }
            Connections {
                target: floating.window
                function onGeometryChanged() { floating.follow() }
                function onRaiseRequested() {
                    floating.raise()
                    floating.requestActivate()
                }
            }
            onXChanged: if (window.x !== x) window.x = x
            onYChanged: if (window.y !== y) window.y = y
            onWidthChanged: if (window.width !== width) window.width = width
            onHeightChanged: if (window.height !== height) window.height = height
            // The window goes once it has closed: the layout drops it after this handler.
            onClosing: Qt.callLater(host.surface.closeWindow, floating.window)

            DockNodeView {
                anchors.fill: parent
                node: floating.window.root
                control: host
            }
        }
    }
}
