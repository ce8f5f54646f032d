pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The close button in a market tab's header: 16 by 16, an "X" at 11 in the middle.
IconButton {
    implicitWidth: 16
    implicitHeight: 16
    leftPadding: (implicitWidth - icon.width) / 2
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    iconKind: "X"
    icon.width: 11
    icon.height: 11
}
