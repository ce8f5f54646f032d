pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The search box of a market browser: a text box with a clear button whose border takes
// the warning colour under the pointer and while it or its content has the focus, with a
// caret in the same colour.
TextBox {
    id: control

    /// Whether the box sits in a market browser, where its look applies.
    property bool insideMarketsPanel: true

    readonly property string _borderKey: MarketLooks.searchBorder(
        control.hovered, control.activeFocus, control.activeFocus, control.insideMarketsPanel)
    readonly property string _caretKey: MarketLooks.searchCaret(control.activeFocus,
                                                                control.insideMarketsPanel)

    showClearButton: true
    selectByMouse: true

    cursorDelegate: Rectangle {
        id: caret
        width: 1
        color: Theme.brushOr(control._caretKey, Theme.brush("SemiColorText0"))
        visible: control.activeFocus && control.selectionStart === control.selectionEnd
                 && blink.shown

        Timer {
            id: blink
            property bool shown: true
            interval: 530
            repeat: true
            running: control.activeFocus
            onRunningChanged: blink.shown = true
            onTriggered: blink.shown = !blink.shown
        }
        Connections {
            target: control
            function onCursorPositionChanged() {
                blink.shown = true
                blink.restart()
            }
        }
    }

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: control.small ? 24 : 32
        radius: 3
        color: control.enabled ? Theme.brush("SemiColorBackground2")
                               : Theme.brush("SemiColorDisabledFill")
        border.width: control.activeFocus ? 2 : 1
        border.color: !control.enabled ? Theme.brush("SemiColorDisabledBorder")
                    : control._borderKey !== "" ? Theme.brush(control._borderKey)
                    : Theme.brush("SemiColorBorder")
    }
}
