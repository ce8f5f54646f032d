pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// The narrow vertical scroll bar of the orders and trades strips and the depth grid:
// 7 wide with a thumb 5 wide, without margin or padding.
T.ScrollBar {
    id: control

    implicitWidth: 7
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    orientation: Qt.Vertical
    // The thumb is centred in the bar: one pixel either side, none above or below.
    leftPadding: 1
    rightPadding: 1
    topPadding: 0
    bottomPadding: 0
    minimumSize: 0.1
    visible: policy !== T.ScrollBar.AlwaysOff && size < 1

    contentItem: Rectangle {
        implicitWidth: 5
        implicitHeight: 20
        radius: 2.5
        color: Theme.brush(control.pressed || control.hovered ? "SemiColorText2" : "SemiColorFill2")
    }
}
