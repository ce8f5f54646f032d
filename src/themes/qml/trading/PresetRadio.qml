pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A stake preset of a ladder column: a compact choice button 20 high that fills its slot
// but for 1 pixel left and right, its amount centred in the number font at 11. Dimmed until
// hovered or checked; checked it shows a light fill and the accent colour.
IconRadioButton {
    id: control

    implicitWidth: 36
    implicitHeight: 20
    padding: 0
    leftInset: 1
    rightInset: 1
    leftPadding: 1
    rightPadding: 1
    font.family: Theme.font("Ladder.NumFont")
    font.pixelSize: 11

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.brushOr(control.look.foreground, control.foreground)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
