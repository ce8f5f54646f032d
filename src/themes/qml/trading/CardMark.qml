pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A figure of an order card outside its fields (profit, liability, delay): centred in the
// number font at 11, drawn 1 pixel below its place. On a narrow card it steps down to 9
// before it is cut, so an amount stays whole.
Text {
    id: control

    readonly property tradingLook _look: TradingStyle.mark()

    color: TradingStyle.brush(_look.foreground, ThemeRegistry.variant)
    font.family: Theme.font("Ladder.NumFont")
    font.pixelSize: 11
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 9
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    textFormat: Text.PlainText
    transform: Translate { y: control._look.shift }
}
