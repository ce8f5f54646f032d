pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A caption of a fill card: small, spaced and dimmed, in the draft text colour.
Text {
    color: Theme.brush("Draft.Text")
    opacity: 0.55
    font.pixelSize: 9
    font.letterSpacing: 0.4
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
