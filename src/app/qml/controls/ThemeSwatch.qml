pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// One brush of the theme: a chip of its colour, its key and, for an alias, the key it
// resolves to.
Item {
    id: swatch

    required property string key

    readonly property color colour: Theme.brush(key)
    readonly property string target: ThemeRegistry.aliasTarget(key)

    implicitWidth: 272
    implicitHeight: 18

    Rectangle {
        id: chip
        anchors.verticalCenter: parent.verticalCenter
        width: 26
        height: 14
        radius: 2
        color: swatch.colour
        border.width: 1
        border.color: Theme.brush("SemiColorBorder")
    }
    Text {
        anchors.left: chip.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: swatch.key + (swatch.target.length > 0 ? " \u2192 " + swatch.target : "")
        font.pixelSize: Theme.number("FontSizeMini")
        color: Theme.brush(swatch.target.length > 0 ? "SemiColorText2" : "SemiColorText1")
        elide: Text.ElideMiddle
        textFormat: Text.PlainText
    }
}
