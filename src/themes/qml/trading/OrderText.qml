pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A text of an order, position or history row coloured by what it shows: `side` an order's
// side (lay; with `buy` back), `pnl` a profit (red; with `up` green). A profit colour wins
// over a side colour; without either the text keeps `baseColor`.
Text {
    id: control

    property bool side: false
    property bool buy: false
    property bool pnl: false
    property bool up: false
    /// The colour when no class colours the text.
    property color baseColor: Theme.brush("SemiColorText0")

    readonly property tradingLook _look: TradingStyle.text(side, buy, pnl, up)

    color: TradingStyle.brush(_look.foreground, ThemeRegistry.variant, baseColor)
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
