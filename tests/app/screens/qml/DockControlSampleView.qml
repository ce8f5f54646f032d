import QtQuick
import Vexlane.Themes
import Vexlane.App

// The dock control over a layout, with placeholder panels. The layout's floating windows
// are also drawn inside the view, framed at their place, so one picture shows them all.
// Components here are not bound: the control makes the panels in its own views.
Rectangle {
    id: sample

    /// The layout shown.
    property DockSurface surface: null

    implicitWidth: 1200
    implicitHeight: 760
    color: DockStyle.brush("DockSurfaceWorkbenchBrush", ThemeRegistry.variant)

    Component {
        id: placeholder

        Item {
            property DockNode panel: null

            Text {
                anchors.centerIn: parent
                text: parent.panel ? parent.panel.title + " panel" : ""
                color: DockStyle.brush("DockThemeForegroundBrush", ThemeRegistry.variant)
                font.pixelSize: Theme.number("FontSizeSmall")
                textFormat: Text.PlainText
            }
        }
    }

    DockControl {
        id: dock
        anchors.fill: parent
        anchors.margins: 6
        surface: sample.surface
        panelDelegate: placeholder
    }

    Repeater {
        model: sample.surface ? sample.surface.windows : null

        delegate: Rectangle {
            id: frame
            required property DockWindowNode window

            x: window.x
            y: window.y
            width: window.width
            height: window.height
            color: DockStyle.brush("DockSurfaceWorkbenchBrush", ThemeRegistry.variant)
            border.color: DockStyle.brush("DockBorderStrongBrush", ThemeRegistry.variant)

            Rectangle {
                id: caption
                x: 1
                y: 1
                width: parent.width - 2
                height: 24
                color: DockStyle.brush("DockSurfaceHeaderBrush", ThemeRegistry.variant)

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: frame.window.title
                    color: DockStyle.brush("DockWindowChromeForegroundBrush", ThemeRegistry.variant)
                    font.pixelSize: Theme.number("FontSizeSmall")
                    textFormat: Text.PlainText
                }
            }

            DockNodeView {
                anchors.fill: parent
                anchors.topMargin: caption.height + 4
                anchors.margins: 4
                node: frame.window.root
                control: dock
            }
        }
    }
}
