pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A column header of a table: 26 high at font size 12, the grid line on its right and
// bottom edges only; its text fills the header (other content may be added over it).
GridCell {
    id: control

    property string text

    _header: true
    implicitWidth: Math.max(60, label.implicitWidth + 8)

    Text {
        id: label
        anchors.fill: parent
        text: control.text
        color: Theme.brush("SemiColorText0")
        font.pixelSize: 12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
