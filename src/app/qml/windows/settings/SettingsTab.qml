pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A tab of the settings window's strip at the left: a line icon or a logo, then the text;
// the chosen tab gets a light fill and the accent bar at its left edge.
T.AbstractButton {
    id: control

    /// The line icon shown (a LineIcon kind); none when empty.
    property string iconKind: ""
    /// The address of a logo shown instead of a line icon; none when empty.
    property url logo: ""

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 34
    leftPadding: 12
    rightPadding: 10
    checkable: true
    autoExclusive: true
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font.pixelSize: Theme.number("FontSizeNormal")
    font.weight: checked ? Font.DemiBold : Font.Normal

    readonly property color ink: !enabled ? Theme.brush("SemiColorDisabledText")
                               : checked || hovered ? Theme.brush("SemiColorText0")
                               : Theme.brush("SemiColorText1")

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 8

            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16

                LineIcon {
                    anchors.fill: parent
                    visible: control.iconKind !== ""
                    kind: control.iconKind
                    size: 16
                    strokeWidth: 2
                    color: control.checked ? Theme.brush("TabItemLinePipeSelectedBackground")
                                           : control.ink
                }
                SvgImage {
                    anchors.fill: parent
                    visible: control.iconKind === "" && control.logo.toString() !== ""
                    source: control.logo
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - 24
                text: control.text
                font: control.font
                color: control.ink
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }

    background: Rectangle {
        radius: 4
        color: control.checked ? Theme.brush("SemiColorFill1")
             : control.hovered ? Theme.brush("SemiColorFill0") : "transparent"

        Rectangle {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: parent.height - 12
            radius: 1.5
            visible: control.checked
            color: Theme.brush("TabItemLinePipeSelectedBackground")
        }
    }
}
