pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The rung under a dragged bet: it fills the cell, framed in green.
Rectangle {
    readonly property tradingLook _look: TradingStyle.dropHighlight()

    implicitWidth: 60
    implicitHeight: 20
    color: TradingStyle.brush(_look.background, ThemeRegistry.variant)
    border.width: _look.borderWidth
    border.color: TradingStyle.brush(_look.border, ThemeRegistry.variant)
}
