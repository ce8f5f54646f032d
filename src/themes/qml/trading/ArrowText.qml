pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The "»" or "«" between the current and the expected profit of a ladder's position strip.
Text {
    color: Theme.brush("SemiColorText0")
    opacity: 0.5
    font.pixelSize: 13
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
