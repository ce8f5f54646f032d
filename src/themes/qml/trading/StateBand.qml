pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// The market state band of a ladder tab: its ground and text colour follow the market's
// state (in play, before the off, not trading); without a state it has no ground. The
// state text is at 11; the lamp and the band's toggles go after it.
Rectangle {
    id: control

    /// TradingStyle.Live, TradingStyle.Open, TradingStyle.Shut or TradingStyle.NoState.
    property int marketState: TradingStyle.NoState
    /// The state text.
    property alias text: label.text
    /// Items after the text (Lamp, BandToggle).
    default property alias content: row.data

    readonly property tradingLook _look: TradingStyle.band(marketState)

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 22
    color: TradingStyle.brush(_look.background, ThemeRegistry.variant)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4

        Text {
            id: label
            Layout.fillWidth: true
            color: TradingStyle.brush(control._look.foreground, ThemeRegistry.variant,
                                      Theme.brush("SemiColorText0"))
            font.pixelSize: 11
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
