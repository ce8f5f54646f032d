pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A toggle of a ladder tab's state band (favourite, pin spread, show orders): 22 by 18.
FlatIconButton {
    implicitWidth: 22
    implicitHeight: 18
    leftPadding: 3
    rightPadding: 3
    topPadding: 0
    bottomPadding: 0
    iconSize: 12
    checkable: true
}
