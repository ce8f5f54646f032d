pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Vexlane.Themes

// The price or size figure in a CardField: a flat text box in the number font at 11,
// right-aligned, never showing a fill. Disabled it keeps full opacity and takes the side's
// text colour; on a fill card it is drawn 1 pixel lower.
T.TextField {
    id: control

    /// The card the figure sits on.
    property OrderCard card

    readonly property tradingLook _look: TradingStyle.figure(card ? card.kind : TradingStyle.NoCard,
                                                             card ? card.side : TradingStyle.Back,
                                                             enabled)

    implicitWidth: Math.max(36, contentWidth + leftPadding + rightPadding)
    implicitHeight: contentHeight + topPadding + bottomPadding
    Layout.fillWidth: true
    Layout.fillHeight: true
    leftPadding: _look.horizontalPadding
    rightPadding: _look.horizontalPadding
    topPadding: _look.topPadding
    bottomPadding: 0
    horizontalAlignment: TextInput.AlignRight
    verticalAlignment: TextInput.AlignVCenter
    font.family: Theme.font("Ladder.NumFont")
    font.pixelSize: 11
    opacity: _look.opacity
    color: TradingStyle.brush(_look.foreground, ThemeRegistry.variant)
    selectionColor: Theme.brush("TextBlockMarkBackground")
    selectedTextColor: color
    selectByMouse: true
    transform: Translate { y: control._look.shift }

    background: Item {}
}
