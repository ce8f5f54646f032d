pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A market's tab in the ladder window: 31 high at 12, 10 pixels of padding left and right,
// with a close button after its text.
TabButton {
    id: control

    /// Shows the close button.
    property bool closable: true
    /// The close button's tool tip; none when empty.
    property string closeTip

    signal closeRequested()

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 31
    leftPadding: 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    font.pixelSize: 12

    contentItem: Row {
        spacing: 6

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: !control.enabled ? Theme.brush("SemiColorDisabledText")
                 : control.checked || control.hovered ? Theme.brush("SemiColorText0")
                 : Theme.brush("SemiColorText2")
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        TabClose {
            id: close
            anchors.verticalCenter: parent.verticalCenter
            visible: control.closable
            onClicked: control.closeRequested()

            ToolTip {
                objectName: "CloseTabTip"
                text: control.closeTip
                visible: close.pointerOver && control.closeTip !== ""
            }
        }
    }
}
