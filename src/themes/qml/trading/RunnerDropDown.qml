pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// The drop-down button that picks an outcome column's runner: 22 high, flat (no ground,
// no frame), small text and a chevron, opening `menu` below itself.
T.Button {
    id: control

    /// The menu of runners.
    property T.Menu menu

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 22
    leftPadding: 6
    rightPadding: 4
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    font.pixelSize: Theme.number("FontSizeSmall")

    contentItem: Row {
        spacing: 4

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.hovered || control.down ? Theme.brush("SemiColorText0")
                                                   : Theme.brush("SemiColorText2")
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        LineIcon {
            anchors.verticalCenter: parent.verticalCenter
            kind: "ChevronDown"
            size: 12
            color: Theme.brush("SemiColorText2")
        }
    }
    background: Item {}

    onClicked: {
        if (menu)
            menu.popup(control, 0, control.height)
    }
}
