pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// The currency text ("$") before a size figure of an order card: small and dimmed.
Text {
    id: control

    /// The card the text sits on.
    property OrderCard card

    readonly property tradingLook _look: TradingStyle.unit(card ? card.kind : TradingStyle.NoCard)

    Layout.leftMargin: _look.leftMargin
    Layout.alignment: Qt.AlignVCenter
    text: "$"
    color: TradingStyle.brush(_look.foreground, ThemeRegistry.variant)
    opacity: _look.opacity
    font.pixelSize: 10
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
