pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The toggle that shows the stake presets: its chevron points down while they are hidden
// and up while they are shown (checked).
IconToggleButton {
    id: control

    implicitHeight: 20
    leftPadding: 4
    rightPadding: 4
    topPadding: 0
    bottomPadding: 0
    icon.width: 13
    icon.height: 13
    iconKind: TradingStyle.chevronKind(checked)
}
