import QtQuick
import Vexlane.Themes
import Vexlane.App

// The automation workspace: a toolbar that brings each panel to the front (or docks it
// again) and resets the layout, the dock layout of the panels, and a status strip with the
// engine's state, the last message and the summary of the running engine.
Window {
    id: root

    /// The workspace: its model, its layout and the toolbar's operations.
    required property DocksWorkspace viewModel

    title: "Vexlane \u2014 Bot"
    width: 1400
    height: 850
    color: Theme.brush("Card.Background")

    readonly property real fontSize: Theme.number("FontSizeSmall")

    // The panels in the toolbar's order: the panel id (the button's tag and tooltip) and
    // its icon.
    readonly property var panels: [
        {id: "Tasks", icon: "ListChecks"},
        {id: "Workers", icon: "Server"},
        {id: "Scanner", icon: "Search"},
        {id: "Orders", icon: "ListOrdered"},
        {id: "Events", icon: "History"},
        {id: "Log", icon: "FileText"},
        {id: "Properties", icon: "Settings"},
        {id: "Chart", icon: "ChartLine"},
    ]

    component ToolbarButton: IconButton {
        id: button
        property string tip

        width: 30
        height: 30
        icon.width: 16
        icon.height: 16
        foreground: Theme.brush("SemiColorTertiary")

        ToolTip {
            text: button.tip
            visible: button.hovered
        }
    }

    // ---- Toolbar -------------------------------------------------------------------------

    Rectangle {
        id: toolbar
        objectName: "Toolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 4 + buttons.height + 4 + 1
        color: "transparent"

        Row {
            id: buttons
            x: 6
            y: 4
            height: 30
            spacing: 2

            Repeater {
                model: root.panels
                ToolbarButton {
                    required property var modelData
                    objectName: "Panel" + modelData.id
                    tip: modelData.id
                    iconKind: modelData.icon
                    onClicked: root.viewModel.openPanel(modelData.id)
                }
            }

            Rectangle {
                objectName: "ToolbarSeparator"
                width: 1 + 4 + 4
                height: 30
                color: "transparent"
                Rectangle {
                    x: 4
                    y: 6
                    width: 1
                    height: parent.height - 12
                    color: Theme.brush("SemiColorBorder")
                }
            }

            ToolbarButton {
                objectName: "ResetLayout"
                tip: "Reset layout"
                iconKind: "RefreshCcw"
                onClicked: root.viewModel.resetLayout()
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.brush("SemiColorBorder")
        }
    }

    // ---- Status strip ----------------------------------------------------------------------

    Rectangle {
        id: status
        objectName: "StatusStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1 + 4 + Math.max(engineState.implicitHeight, summary.implicitHeight) + 4
        color: "transparent"

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.brush("SemiColorBorder")
        }

        Text {
            id: summary
            objectName: "Summary"
            anchors.right: parent.right
            anchors.rightMargin: 10
            y: 1 + 4
            text: root.viewModel.model.summary
            textFormat: Text.PlainText
            color: Theme.brush("SemiColorText2")
            font.pixelSize: root.fontSize
        }

        Row {
            x: 10
            y: 1 + 4
            width: summary.x - 16 - x
            spacing: 16
            clip: true

            Text {
                id: engineState
                objectName: "EngineState"
                text: root.viewModel.model.engineState
                textFormat: Text.PlainText
                color: Theme.brush("SemiColorText2")
                font.pixelSize: root.fontSize
            }
            Text {
                objectName: "Message"
                width: Math.max(0, parent.width - engineState.width - parent.spacing)
                text: root.viewModel.model.message
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.brush("Accent.Primary")
                font.pixelSize: root.fontSize
            }
        }
    }

    // ---- The dock layout -------------------------------------------------------------------

    DockControl {
        objectName: "Dock"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: toolbar.bottom
        anchors.bottom: status.top
        anchors.leftMargin: 6
        anchors.topMargin: 4 + 2
        anchors.rightMargin: 6
        anchors.bottomMargin: 6
        surface: root.viewModel.surface
        panelDelegate: Component {
            PanelContent {}
        }
    }
}
