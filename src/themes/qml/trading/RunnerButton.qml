pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The close-column and add-column buttons above an outcome column: 22 by 22, their line
// icon at 13 in the middle.
IconButton {
    implicitWidth: 22
    implicitHeight: 22
    leftPadding: (implicitWidth - icon.width) / 2
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    icon.width: 13
    icon.height: 13
}
