pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A number of the ladder window (price, size, profit) in the ladder's number font at 11.
Text {
    color: Theme.brush("SemiColorText0")
    font.family: Theme.font("Ladder.NumFont")
    font.pixelSize: 11
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
