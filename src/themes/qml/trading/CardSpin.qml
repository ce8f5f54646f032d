pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A step button of a card figure (up or down), 8 high, repeating while held: the accent
// colour under the pointer and while pressed, on the side's best-cell colour under the
// pointer.
T.AbstractButton {
    id: control

    /// The card the button sits on.
    property OrderCard card
    /// Steps up (a chevron pointing up) or down.
    property bool up: true
    /// Shown as under the pointer: follows the pointer unless a view sets it.
    property bool hot: hovered

    readonly property tradingLook _look: TradingStyle.spin(card ? card.kind : TradingStyle.NoCard,
                                                           card ? card.side : TradingStyle.Back,
                                                           hot, down)

    implicitWidth: 13
    implicitHeight: _look.height
    padding: 0
    hoverEnabled: true
    autoRepeat: true
    focusPolicy: Qt.NoFocus

    contentItem: LineIcon {
        kind: control.up ? "ChevronUp" : "ChevronDown"
        size: 9
        strokeWidth: 3
        color: TradingStyle.brush(control._look.foreground, ThemeRegistry.variant)
    }
    background: Rectangle {
        color: TradingStyle.brush(control._look.background, ThemeRegistry.variant)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
