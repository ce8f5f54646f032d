pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A stake preset of a ladder column: a compact choice button 20 high that fills its slot
// but for 1 pixel left and right, its amount centred in the number font at 11. Dimmed until
// hovered or checked; checked it shows a light fill and the accent colour.
T.RadioButton {
    id: control

    /// Shown as under the pointer: follows the pointer unless a view sets it.
    property bool hot: hovered

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 20
    padding: 0
    leftInset: 1
    rightInset: 1
    leftPadding: 1
    rightPadding: 1
    hoverEnabled: true
    font.family: Theme.font("Ladder.NumFont")
    font.pixelSize: 11
    opacity: checked ? 1 : !enabled ? 0.35 : hot ? 1 : 0.65

    indicator: null
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.checked || control.down ? Theme.brush("Icon.On") : Theme.brush("SemiColorText0")
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    background: Rectangle {
        implicitWidth: 36
        radius: 4
        color: control.down ? Theme.brush("SemiColorFill2")
             : control.checked || control.hot ? Theme.brush("SemiColorFill1") : "transparent"
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
