pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A count beside a heading: right-aligned, in the warning colour, 6 pixels clear each side.
Text {
    color: Theme.brush("SemiColorWarning")
    font.pixelSize: 10
    font.weight: Font.Normal
    horizontalAlignment: Text.AlignRight
    verticalAlignment: Text.AlignVCenter
    leftPadding: 6
    rightPadding: 6
    textFormat: Text.PlainText
}
