pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A document panel: the documents' tabs above a frame that holds the selected document.
// The frame is square at its top-left corner, under the first tab, and takes the accent
// while the panel is active.
Item {
    id: panel

    /// Titles of the documents.
    property var documents: []
    /// Index of the selected document.
    property int currentIndex: 0
    /// Whether this is the active panel.
    property bool active: false
    /// Whether the tabs have close buttons.
    property bool canClose: true
    /// What the frame shows.
    default property alias content: body.data

    /// A tab's close button was clicked.
    signal closeClicked(int index)

    /// The tab strip, for what is dragged from it.
    readonly property alias tabStrip: strip

    readonly property documentPanelLook look: DockStyle.documentPanel(active)

    implicitWidth: 320
    implicitHeight: 200

    DocumentTabStrip {
        id: strip
        z: panel.look.tabStripZ
        anchors.left: parent.left
        anchors.right: parent.right
        model: panel.documents
        currentIndex: panel.currentIndex
        panelActive: panel.active
        canClose: panel.canClose
        onTabClicked: index => panel.currentIndex = index
        onCloseClicked: index => panel.closeClicked(index)

        Rectangle {
            anchors.fill: parent
            z: -1
            color: DockStyle.brush(panel.look.tabStripBackground, ThemeRegistry.variant)
        }
    }

    DockBorder {
        id: frame
        objectName: "frame"
        anchors.top: strip.bottom
        anchors.topMargin: panel.look.margin.top
        anchors.left: parent.left
        anchors.leftMargin: panel.look.margin.left
        anchors.right: parent.right
        anchors.rightMargin: panel.look.margin.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: panel.look.margin.bottom
        color: DockStyle.brush(panel.look.background, ThemeRegistry.variant)
        borderColor: DockStyle.brush(panel.look.border, ThemeRegistry.variant)
        borderThickness: panel.look.borderThickness
        corners: panel.look.corners

        Item {
            id: body
            anchors.fill: parent
            anchors.leftMargin: frame.borderThickness.left
            anchors.topMargin: frame.borderThickness.top
            anchors.rightMargin: frame.borderThickness.right
            anchors.bottomMargin: frame.borderThickness.bottom
            clip: true
        }
    }
}
