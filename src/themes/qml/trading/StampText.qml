pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A time stamp of an order, position or history row: small, dimmed and monospaced.
Text {
    color: Theme.brush("SemiColorText0")
    opacity: 0.7
    font.family: Theme.font("Ladder.NumFont")
    font.pixelSize: 10
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
