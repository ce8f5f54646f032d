pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A figure of an order card outside its fields (profit, delay), at 11 and drawn 1 pixel
// below its place.
Text {
    id: control

    readonly property tradingLook _look: TradingStyle.mark()

    color: TradingStyle.brush(_look.foreground, ThemeRegistry.variant)
    font.pixelSize: 11
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    transform: Translate { y: control._look.shift }
}
