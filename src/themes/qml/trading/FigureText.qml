pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A price, size or amount of a portfolio row: monospaced at the small font size.
Text {
    color: Theme.brush("SemiColorText0")
    font.family: Theme.font("Ladder.NumFont")
    font.pixelSize: Theme.number("FontSizeSmall")
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
