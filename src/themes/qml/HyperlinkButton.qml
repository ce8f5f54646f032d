pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A button drawn as a link: link-coloured text, underlined under the pointer. Its owner
// decides what a click opens.
T.Button {
    id: control

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 0
    font.pixelSize: Theme.number("FontSizeNormal")

    contentItem: Text {
        text: control.text
        font.pixelSize: control.font.pixelSize
        font.underline: control.hovered && control.enabled
        color: !control.enabled ? Theme.brush("SemiColorDisabledText")
             : control.down ? Theme.brush("SemiColorLinkActive")
             : control.hovered ? Theme.brush("SemiColorLinkPointerover")
             : Theme.brush("SemiColorLink")
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    background: Item {}
}
