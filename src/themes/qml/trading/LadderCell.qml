pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A clickable back, lay or green-up cell of a rung: transparent, with the hand cursor. Its
// 1-pixel frame is there at rest too (transparent), so the hover colour never moves the
// content.
Rectangle {
    id: control

    /// Shown as under the pointer: follows the pointer unless a view sets it.
    property bool hovered: hover.hovered
    /// The cell follows the pointer with a handler of its own. A table that tracks the
    /// pointer once for all its cells turns it off and sets `hovered` (and the cursor).
    property bool ownHover: true
    /// What the cell shows, inside its frame.
    default property alias content: body.data

    readonly property tradingLook _look: TradingStyle.cell(hovered)

    implicitWidth: 60
    implicitHeight: 20
    color: TradingStyle.brush(_look.background, ThemeRegistry.variant)
    border.width: _look.borderWidth
    border.color: TradingStyle.brush(_look.border, ThemeRegistry.variant)

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: control._look.borderWidth
    }
    HoverHandler {
        id: hover
        enabled: control.ownHover
        cursorShape: Qt.PointingHandCursor
    }
}
