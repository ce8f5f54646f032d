pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A toggle of a ladder tab's state band (favourite, pin spread, show orders): 22 by 18, its
// line icon at 13 in the middle.
IconToggleButton {
    implicitWidth: 22
    implicitHeight: 18
    leftPadding: (implicitWidth - icon.width) / 2
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    icon.width: 13
    icon.height: 13
}
