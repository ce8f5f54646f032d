pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A detail figure of a fill card in the number font at 11, cut with an ellipsis when it
// does not fit, in the draft text colour.
Text {
    color: Theme.brush("Draft.Text")
    font.family: Theme.font("Ladder.NumFont")
    font.pixelSize: 11
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    textFormat: Text.PlainText
}
