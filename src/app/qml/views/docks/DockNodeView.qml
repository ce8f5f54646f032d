import QtQuick
import Vexlane.Themes
import Vexlane.App

// One object of a dock layout and everything under it: a root or a proportional dock lays
// out its children by their shares with draggable splitters between them; a tool dock is
// a tool panel with its tools as tabs; a document dock is a document panel. Panels show
// what the control's panelDelegate makes for them. A dock's tabs, or a tool panel's title
// bar, can be dragged onto another dock of the same kind.
Item {
    id: view
    objectName: "dockNodeView"

    /// The object drawn.
    required property DockNode node
    /// The control that draws the layout: its surface, delegate and drop targets.
    required property Item control

    readonly property int kind: node ? node.kind : -1
    readonly property bool isDock: kind === DockNode.Tool || kind === DockNode.Document
    /// The strip of tabs a dragged panel may be dropped on; none for other objects.
    readonly property Item tabStrip: toolLoader.item ? toolLoader.item.tabStrip
                                   : documentLoader.item ? documentLoader.item.tabStrip : null
    /// A tool panel's title bar; none for other objects.
    readonly property Item titleBar: toolLoader.item ? toolLoader.item.titleBar : null

    // ---- Rows and columns: children placed by their shares ----------------------------

    readonly property bool horizontal: node ? node.horizontal : true
    readonly property real splitterThickness: DockStyle.splitter().thickness
    readonly property real length: horizontal ? width : height
    /// What the children other than splitters share.
    readonly property real available: {
        let splitters = 0
        for (let i = 0; i < (view.node ? view.node.count : 0); ++i) {
            const child = view.node.childAt(i)
            if (child && child.kind === DockNode.Splitter)
                ++splitters
        }
        return Math.max(0, view.length - splitters * view.splitterThickness)
    }
    /// Start and length of each child along the row or column.
    readonly property var spans: {
        const out = []
        const n = view.node ? view.node.count : 0
        let sum = 0
        let parts = 0
        for (let i = 0; i < n; ++i) {
            const child = view.node.childAt(i)
            if (child && child.kind !== DockNode.Splitter) {
                ++parts
                sum += isFinite(child.proportion) && child.proportion > 0 ? child.proportion : 0
            }
        }
        let at = 0
        for (let i = 0; i < n; ++i) {
            const child = view.node.childAt(i)
            let size = view.splitterThickness
            if (child && child.kind !== DockNode.Splitter) {
                const share = isFinite(child.proportion) && child.proportion > 0 && sum > 0
                            ? child.proportion / sum : 1 / parts
                size = share * view.available
            }
            out.push({ start: at, size: size })
            at += size
        }
        return out
    }

    Repeater {
        model: view.kind === DockNode.Proportional ? view.node.children : null

        delegate: Item {
            id: cell
            required property int index
            required property DockNode node

            readonly property var span: view.spans[index] || { start: 0, size: 0 }
            x: view.horizontal ? span.start : 0
            y: view.horizontal ? 0 : span.start
            width: view.horizontal ? span.size : view.width
            height: view.horizontal ? view.height : span.size

            DockSplitter {
                objectName: "splitter"
                visible: cell.node.kind === DockNode.Splitter
                anchors.fill: parent
                orientation: view.horizontal ? Qt.Horizontal : Qt.Vertical

                DragHandler {
                    id: drag
                    target: null
                    xAxis.enabled: view.horizontal
                    yAxis.enabled: !view.horizontal
                    // The share of the neighbour before the splitter when the drag began.
                    property real startShare: 0
                    onActiveChanged: {
                        const before = view.node.childAt(cell.index - 1)
                        if (active && before)
                            startShare = before.proportion
                    }
                    onTranslationChanged: {
                        const before = view.node.childAt(cell.index - 1)
                        if (!active || !before || view.available <= 0)
                            return
                        const moved = view.horizontal ? translation.x : translation.y
                        const wanted = startShare + moved / view.available
                        view.control.surface.resizeSplit(cell.node, wanted - before.proportion)
                    }
                }
            }

            Loader {
                anchors.fill: parent
                active: cell.node.kind !== DockNode.Splitter
                Component.onCompleted: {
                    if (active)
                        setSource(Qt.resolvedUrl("DockNodeView.qml"),
                                  { node: cell.node, control: view.control })
                }
            }
        }
    }

    // ---- The root: its active child (else the first) fills it ------------------------

    Loader {
        anchors.fill: parent
        active: view.kind === DockNode.Root
        readonly property DockNode shown: view.node && view.kind === DockNode.Root
                                          ? (view.node.activeNode || view.node.childAt(0)) : null
        onShownChanged: load()
        Component.onCompleted: load()
        function load() {
            if (active && shown)
                setSource(Qt.resolvedUrl("DockNodeView.qml"), { node: shown, control: view.control })
            else
                source = ""
        }
    }

    // ---- A panel on its own: its content -------------------------------------------

    Loader {
        anchors.fill: parent
        active: view.kind === DockNode.Panel && view.control.panelDelegate !== null
        sourceComponent: view.control.panelDelegate
        onLoaded: item.panel = view.node
    }

    // ---- The panels of a dock: the active one's content -----------------------------

    Component {
        id: panelContent

        Item {
            anchors.fill: parent

            Repeater {
                model: view.node.children

                delegate: Loader {
                    id: content
                    required property DockNode node
                    anchors.fill: parent
                    active: node === view.node.activeNode && view.control.panelDelegate !== null
                    visible: active
                    sourceComponent: view.control.panelDelegate
                    onLoaded: item.panel = content.node
                }
            }
        }
    }

    // ---- A tool dock ------------------------------------------------------------------

    Loader {
        id: toolLoader
        anchors.fill: parent
        active: view.kind === DockNode.Tool

        sourceComponent: ToolChrome {
            id: chrome
            readonly property DockNode panel: view.node.activeNode

            title: panel ? panel.title : ""
            active: view.node.isActive
            pinned: false
            canPin: false
            canClose: panel !== null && panel.canClose
            canFloat: panel !== null && panel.canFloat
            tools: view.node.titles
            onCloseClicked: view.control.surface.close(panel)
            onFloatClicked: {
                const at = chrome.mapToGlobal(0, 0)
                view.control.surface.floatPanel(panel, at.x, at.y, chrome.width, chrome.height)
            }

            // The tabs select on their own; the layout's active panel wins again.
            Binding {
                target: chrome
                property: "currentIndex"
                value: Math.max(0, view.node.activeIndex)
            }
            Binding {
                target: chrome.tabStrip
                property: "currentIndex"
                value: Math.max(0, view.node.activeIndex)
            }
            Connections {
                target: chrome.tabStrip
                function onTabClicked(index: int) {
                    view.control.surface.activate(view.node.childAt(index))
                }
            }

            Loader {
                anchors.fill: parent
                sourceComponent: panelContent
            }
        }
    }

    // ---- A document dock -------------------------------------------------------------

    Loader {
        id: documentLoader
        anchors.fill: parent
        active: view.kind === DockNode.Document

        sourceComponent: DocumentPanel {
            id: documents
            documents: view.node.titles
            active: view.node.isActive
            canClose: view.node.activeNode !== null && view.node.activeNode.canClose
            onCloseClicked: index => view.control.surface.close(view.node.childAt(index))

            Binding {
                target: documents
                property: "currentIndex"
                value: Math.max(0, view.node.activeIndex)
            }
            Binding {
                target: documents.tabStrip
                property: "currentIndex"
                value: Math.max(0, view.node.activeIndex)
            }
            Connections {
                target: documents.tabStrip
                function onTabClicked(index: int) {
                    view.control.surface.activate(view.node.childAt(index))
                }
            }

            Loader {
                anchors.fill: parent
                sourceComponent: panelContent
            }
        }
    }

    // ---- Focus and dragging ----------------------------------------------------------

    // A click anywhere in a dock makes its shown panel the focused one, unless the click
    // itself changed the panel shown (a tab, closing, floating).
    TapHandler {
        enabled: view.isDock
        gesturePolicy: TapHandler.DragThreshold
        property DockNode pressedPanel: null
        onPressedChanged: if (pressed) pressedPanel = view.node.activeNode
        onTapped: {
            if (view.node.activeNode && view.node.activeNode === pressedPanel)
                view.control.surface.activate(view.node.activeNode)
        }
    }

    /// The panel being dragged from this dock, and where the pointer is in this view.
    property DockNode draggedPanel: null
    property point dragPoint

    // Where a panel's drag begins: over the tabs (zone 0) and over a tool panel's title
    // bar (zone 1). The zones lie under the chrome so its tabs and buttons take a click;
    // their handlers still see the press and take over once it becomes a drag.
    Repeater {
        model: view.isDock ? 2 : 0

        delegate: Item {
            id: zone
            required property int index
            readonly property bool strip: index === 0

            objectName: strip ? "tabDragZone" : "titleDragZone"
            z: -1
            enabled: strip ? view.tabStrip !== null && view.tabStrip.visible
                           : view.titleBar !== null
            y: strip && view.kind === DockNode.Tool && enabled ? view.height - height : 0
            width: view.width
            height: !enabled ? 0 : strip ? view.tabStrip.height : view.titleBar.height

            DragHandler {
                target: null
                onActiveChanged: {
                    if (active) {
                        view.draggedPanel =
                            view.panelAt(zone.mapToItem(view, centroid.pressPosition))
                        return
                    }
                    const dragged = view.draggedPanel
                    view.draggedPanel = null
                    if (dragged)
                        view.control.dropPanel(dragged, view, centroid.scenePosition)
                }
                onCentroidChanged: {
                    if (active)
                        view.dragPoint = zone.mapToItem(view, centroid.position)
                }
            }
        }
    }

    // What is dragged, beside the pointer.
    Rectangle {
        objectName: "dragLabel"
        visible: view.draggedPanel !== null
        z: 10
        x: view.dragPoint.x + 8
        y: view.dragPoint.y + 8
        width: dragText.implicitWidth + 16
        height: dragText.implicitHeight + 8
        radius: 3
        color: DockStyle.brush("DockSurfaceHeaderActiveBrush", ThemeRegistry.variant)
        border.color: DockStyle.brush("DockTargetIndicatorBrush", ThemeRegistry.variant)

        Text {
            id: dragText
            anchors.centerIn: parent
            text: view.draggedPanel ? view.draggedPanel.title : ""
            color: DockStyle.brush("DockTabActiveForegroundBrush", ThemeRegistry.variant)
            font.pixelSize: Theme.number("FontSizeSmall")
            textFormat: Text.PlainText
        }
    }

    /// The panel whose tab (or, for a tool dock, title bar) is at `point` in this view.
    function panelAt(point: point): DockNode {
        const strip = view.tabStrip
        if (strip && strip.visible && strip.width > 0) {
            const at = strip.mapFromItem(view, point.x, point.y)
            if (at.y >= 0 && at.y < strip.height) {
                const index = strip.indexAt(at.x, at.y)
                return index >= 0 ? view.node.childAt(index) : null
            }
        }
        const bar = view.titleBar
        if (bar) {
            const at = bar.mapFromItem(view, point.x, point.y)
            if (at.x >= 0 && at.y >= 0 && at.x < bar.width && at.y < bar.height)
                return view.node.activeNode
        }
        return null
    }

    /// Where a panel dropped at `scenePoint` goes in this dock: the index of the tab under
    /// it, else the end.
    function dropIndex(scenePoint: point): int {
        const strip = view.tabStrip
        if (strip && strip.visible) {
            const at = strip.mapFromItem(null, scenePoint.x, scenePoint.y)
            const index = strip.indexAt(at.x, at.y)
            if (index >= 0)
                return index
        }
        return view.node.count
    }

    Component.onCompleted: if (isDock) control.registerDock(view)
    Component.onDestruction: control.unregisterDock(view)
}
