pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A toggle of the orders and trades toolbar (one-click): 20 high, text at 11, its line icon
// at 13, 6 pixels of padding left and right.
IconToggleButton {
    implicitHeight: 20
    leftPadding: 6
    rightPadding: 6
    topPadding: 0
    bottomPadding: 0
    font.pixelSize: 11
    icon.width: 13
    icon.height: 13
}
