pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Vexlane.Themes

// An exchange tab of the connection window: 50 high, as wide as its cell, secondary text
// that brightens under the pointer; the chosen one gets a light fill, the warning colour and
// a 2-pixel line underneath.
T.AbstractButton {
    id: control

    /// The line icon shown before the text; none when empty.
    property string iconKind: ""

    /// Whether the look is the one under the pointer; follows the pointer (a gallery can fix it).
    property bool pointerOver: hovered

    readonly property iconButtonLook look: ButtonLooks.iconButton(
        IconButtonKind.StockTab, [], control.pointerOver, control.down, !control.enabled,
        control.checked)

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 50
    height: 50
    Layout.fillWidth: true
    Layout.preferredHeight: 50
    checkable: true
    autoExclusive: true
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    spacing: 6
    font.weight: Font.Bold
    font.pixelSize: Theme.number("SemiFontSizeHeader5")

    HoverHandler {
        cursorShape: control.look.handCursor ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            spacing: control.spacing
            readonly property color ink: Theme.brush(control.look.foreground)

            LineIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconKind !== ""
                width: 18
                height: 18
                kind: control.iconKind
                color: Theme.brushOr(WindowLooks.tabIcon(control.checked), row.ink)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: row.ink
                textFormat: Text.PlainText
            }
        }
    }

    background: Rectangle {
        color: Theme.brushOr(control.look.background, "transparent")

        Rectangle {
            objectName: "underline"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            color: Theme.brushOr(control.look.underline, "transparent")
        }
    }
}
