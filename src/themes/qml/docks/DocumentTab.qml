pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A document's tab: rounded top corners, no bottom line. The selected tab takes the header
// colour and a frame in the colour of its panel's state. Left clicks only: no context menu.
T.AbstractButton {
    id: control

    /// Whether this tab's document is shown.
    property bool selected: false
    /// Whether the tab's panel is the active one.
    property bool panelActive: false
    /// Whether the tab has a close button.
    property bool canClose: true

    /// The close button was clicked.
    signal closeClicked()

    readonly property dockTabLook look: DockStyle.documentTab(selected, panelActive, hovered)

    implicitWidth: implicitContentWidth + leftPadding + rightPadding + rightInset
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    rightInset: look.margin.right
    leftPadding: look.padding.left + look.borderThickness.left
    rightPadding: look.padding.right + look.borderThickness.right + rightInset
    topPadding: look.padding.top + look.borderThickness.top
    bottomPadding: look.padding.bottom + look.borderThickness.bottom
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    background: DockBorder {
        color: DockStyle.brush(control.look.background, ThemeRegistry.variant)
        borderColor: DockStyle.brush(control.look.border, ThemeRegistry.variant)
        borderThickness: control.look.borderThickness
        corners: control.look.corners

        // The kit's selected-tab mark, which the theme makes invisible.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            visible: control.selected
            color: DockStyle.brush(control.look.indicator, ThemeRegistry.variant)
        }
    }

    contentItem: Row {
        spacing: 6

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            color: Theme.brush(control.look.foreground)
            font.pixelSize: Theme.number("FontSizeSmall")
            font.weight: control.look.fontWeight
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }

        T.AbstractButton {
            id: close
            objectName: "closeButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.canClose
            implicitWidth: 16
            implicitHeight: 16
            padding: 4
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            onClicked: control.closeClicked()

            background: Rectangle {
                radius: 3
                color: close.hovered ? Theme.brush(control.look.closeHoverBackground)
                                     : "transparent"
            }
            contentItem: DockIcon {
                kind: "DockToolIconCloseGeometry"
                color: Theme.brush(control.look.closeForeground)
            }
        }
    }
}
