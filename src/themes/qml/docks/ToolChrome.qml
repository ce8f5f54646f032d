pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A tool panel: a flat title bar in the header colour with rounded top corners, the tool's
// body below it and, for more than one tool, their tabs along the bottom. The frame takes
// the accent while the panel is active. The title bar has no context menu and no menu
// button; its pin shows hollow while the tool is pinned.
Item {
    id: chrome

    /// The title shown in the title bar.
    property string title
    /// Whether this is the active panel.
    property bool active: false
    /// Whether the tool is pinned to a window edge.
    property bool pinned: false
    /// Whether the pin and close buttons are shown.
    property bool canPin: true
    property bool canClose: true
    /// Whether the float button is shown.
    property bool canFloat: false
    /// Titles of the panel's tools, shown as tabs below the body when there are two or more.
    property var tools: []
    /// Index of the selected tool.
    property int currentIndex: 0
    /// What the body shows.
    default property alias content: body.data

    signal pinClicked()
    signal closeClicked()
    signal floatClicked()

    /// The title bar and the tab strip, for what is dragged from them.
    readonly property alias titleBar: header
    readonly property alias tabStrip: strip

    readonly property bool hasTabs: tools.length > 1
    readonly property toolChromeLook look: DockStyle.toolChrome(active, pinned, hasTabs)

    implicitWidth: 240
    implicitHeight: 160

    DockBorder {
        id: header
        objectName: "header"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 26
        color: DockStyle.brush(chrome.look.headerBackground, ThemeRegistry.variant)
        borderColor: DockStyle.brush(chrome.look.border, ThemeRegistry.variant)
        borderThickness: chrome.look.headerBorder
        corners: chrome.look.headerCorners

        Rectangle {
            id: grip
            anchors.fill: parent
            anchors.margins: 1
            color: DockStyle.brush(chrome.look.gripBackground, ThemeRegistry.variant)
        }

        Text {
            anchors.left: parent.left
            anchors.right: buttons.left
            anchors.leftMargin: 8
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: chrome.title
            color: Theme.brush(chrome.look.titleForeground)
            font.pixelSize: Theme.number("FontSizeSmall")
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            ChromeButton {
                button: DockEnums.Menu
                iconColor: Theme.brush(chrome.look.iconStroke)
                strokeWidth: chrome.look.iconStrokeThickness
            }
            ChromeButton {
                objectName: "floatButton"
                button: DockEnums.Float
                visible: chrome.canFloat && look.visible
                iconColor: Theme.brush(chrome.look.iconStroke)
                strokeWidth: chrome.look.iconStrokeThickness
                onClicked: chrome.floatClicked()
            }
            ChromeButton {
                objectName: "pinButton"
                button: DockEnums.Pin
                visible: chrome.canPin && look.visible
                geometry: chrome.look.pinGeometry
                iconColor: Theme.brush(chrome.look.iconStroke)
                filled: chrome.look.pinFill !== ""
                strokeWidth: chrome.look.pinStrokeThickness
                onClicked: chrome.pinClicked()
            }
            ChromeButton {
                objectName: "closeButton"
                button: DockEnums.Close
                visible: chrome.canClose && look.visible
                iconColor: Theme.brush(chrome.look.iconStroke)
                strokeWidth: chrome.look.iconStrokeThickness
                onClicked: chrome.closeClicked()
            }
        }
    }

    // The line between title bar and body; the theme sets it to nothing.
    Rectangle {
        id: divider
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: Theme.number("DockToolChromeDividerThickness")
        color: Theme.brush("DockSeparatorBrush")
    }

    DockBorder {
        id: frame
        objectName: "body"
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: chrome.hasTabs ? strip.top : parent.bottom
        color: DockStyle.brush(chrome.look.bodyBackground, ThemeRegistry.variant)
        borderColor: DockStyle.brush(chrome.look.border, ThemeRegistry.variant)
        borderThickness: chrome.look.bodyBorder
        corners: chrome.look.bodyCorners

        Item {
            id: body
            anchors.fill: parent
            anchors.leftMargin: frame.borderThickness.left
            anchors.rightMargin: frame.borderThickness.right
            anchors.bottomMargin: frame.borderThickness.bottom
            clip: true
        }
    }

    ToolTabStrip {
        id: strip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: chrome.hasTabs
        model: chrome.tools
        currentIndex: chrome.currentIndex
        panelActive: chrome.active
        onTabClicked: index => chrome.currentIndex = index
    }
}
