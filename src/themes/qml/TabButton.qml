pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A tab of a TabBar: plain text, strong and underlined with the accent line while selected.
T.TabButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 8
    font.pixelSize: Theme.number("FontSizeNormal")
    font.weight: checked ? Font.DemiBold : Font.Normal

    contentItem: Text {
        text: control.text
        font: control.font
        color: !control.enabled ? Theme.brush("SemiColorDisabledText")
             : control.checked || control.hovered ? Theme.brush("SemiColorText0")
             : Theme.brush("SemiColorText2")
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    background: Rectangle {
        implicitHeight: 34
        radius: 3
        color: control.hovered && !control.checked ? Theme.brush("SemiColorFill0") : "transparent"

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            visible: control.checked
            color: Theme.brush("TabItemLinePipeSelectedBackground")
        }
    }
}
