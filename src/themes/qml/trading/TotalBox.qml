pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A compact text box for a total: a thin flat frame that keeps its colour under the pointer
// and on focus, on a transparent ground. With `pnl` its text is red, with `pnl` and `up`
// green.
T.TextField {
    id: control

    property bool pnl: false
    property bool up: false
    /// Shown as under the pointer: follows the pointer unless a view sets it.
    property bool hot: hovered

    readonly property tradingLook _look: TradingStyle.total(hot, activeFocus)
    readonly property tradingLook _text: TradingStyle.text(false, false, pnl, up)

    implicitWidth: Math.max(40, contentWidth + leftPadding + rightPadding)
    implicitHeight: contentHeight + topPadding + bottomPadding
    leftPadding: 4 + _look.borderWidth
    rightPadding: 4 + _look.borderWidth
    topPadding: 1 + _look.borderWidth
    bottomPadding: 1 + _look.borderWidth
    hoverEnabled: true
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: Theme.number("FontSizeSmall")
    color: TradingStyle.brush(_text.foreground, ThemeRegistry.variant, Theme.brush("SemiColorText0"))
    selectionColor: Theme.brush("TextBlockMarkBackground")
    selectedTextColor: color
    selectByMouse: true

    background: Rectangle {
        radius: control._look.radius
        color: TradingStyle.brush(control._look.background, ThemeRegistry.variant)
        border.width: control._look.borderWidth
        border.color: TradingStyle.brush(control._look.border, ThemeRegistry.variant)
    }
}
